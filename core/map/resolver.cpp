#include "core/map/resolver.h"

#include "core/map/cache.h"
#include "core/map/gzip.h"
#include "core/map/pack.h"
#include "core/observability/log.h"

namespace quillory {

namespace {

constexpr std::string_view kTarget = "quillory::map";

using Bytes = std::vector<std::uint8_t>;

Result<Bytes, MapError> served(const MapResourcePath& path, const Bytes& stored) {
  Result<Bytes, std::string> plain = gzip_decompress(stored, kMapResourceMaxBytes);
  if (!plain) return make_unexpected(MapError::corrupt(path.key, plain.error()));
  return std::move(*plain);
}

Result<Bytes, MapError> offline_first(const MapStores& stores, const MapResourcePath& path) {
  Result<std::optional<Bytes>, MapError> packed = map_pack_get(stores, path.key);
  if (!packed) return make_unexpected(packed.error());
  if (*packed) return served(path, **packed);
  Result<std::optional<CachedResource>, MapError> cached = map_cache_touch_get(stores, path.key, map_now_ms());
  if (!cached) return make_unexpected(cached.error());
  // A copy stored "in the future" (a clock set back since) counts as fresh.
  if (*cached && map_now_ms() - (*cached)->stored_at < kMapFreshMs) return served(path, (*cached)->data);
  Result<Bytes, MapMiss> fresh = map_resolve(stores, path);
  if (fresh) return served(path, *fresh);
  if (*cached) return served(path, (*cached)->data);
  return make_unexpected(MapError::unavailable(path.key, fresh.error().refused));
}

Result<Bytes, MapError> network_first(const MapStores& stores, const MapResourcePath& path) {
  Result<Bytes, MapMiss> fresh = map_resolve(stores, path);
  if (fresh) return served(path, *fresh);
  Result<std::optional<CachedResource>, MapError> cached = map_cache_touch_get(stores, path.key, map_now_ms());
  if (!cached) return make_unexpected(cached.error());
  if (*cached) return served(path, (*cached)->data);
  Result<std::optional<Bytes>, MapError> packed = map_pack_get(stores, path.key);
  if (!packed) return make_unexpected(packed.error());
  if (*packed) return served(path, **packed);
  return make_unexpected(MapError::unavailable(path.key, fresh.error().refused));
}

}  // namespace

Result<std::vector<std::uint8_t>, MapError> map_resource_lookup(const MapStores& stores, const MapResourcePath& path) {
  return path.offline_first ? offline_first(stores, path) : network_first(stores, path);
}

Result<std::vector<std::uint8_t>, MapMiss> map_resolve(const MapStores& stores, const MapResourcePath& path) {
  const auto nothing = [] { return make_unexpected(MapMiss{}); };
  if (map_now_ms() < stores.offline_until()) return nothing();
  Result<UpstreamAnswer, UpstreamFailure> answer = stores.client().get(upstream_url(stores.upstream_base(), path.path));
  if (!answer) {
    if (answer.error().kind == UpstreamFailure::Kind::Unreachable) {
      stores.offline_until_set(map_now_ms() + kMapOfflineWindowMs);
      return nothing();
    }
    // The service answered, so it is not offline; what it answered is not used. A refused
    // redirect is told to the user, who may have pointed the service at a wrong address.
    log_warn(kTarget, "refused a map resource", {{"key", path.key}, {"err", answer.error().text}});
    if (answer.error().kind == UpstreamFailure::Kind::RedirectRefused) return make_unexpected(MapMiss{answer.error().text});
    return nothing();
  }
  if (answer->status < 200 || answer->status > 299) return nothing();
  Bytes stored;
  if (answer->gzip_encoded) {
    stored = std::move(answer->body);
  } else {
    Result<Bytes, std::string> packed = gzip_compress_fast(answer->body);
    if (!packed) {
      log_warn(kTarget, "could not compress a map resource", {{"key", path.key}, {"err", packed.error()}});
      return nothing();
    }
    stored = std::move(*packed);
  }
  if (stored.size() > stores.capacity_bytes()) return stored;
  if (Status<MapError> kept = map_cache_store(stores, path.key, stored); !kept) {
    log_warn(kTarget, "could not cache a map resource", {{"key", path.key}, {"err", kept.error().message()}});
  }
  return stored;
}

}  // namespace quillory
