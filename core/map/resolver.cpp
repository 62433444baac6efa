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
  if (std::optional<Bytes> fresh = map_resolve(stores, path)) return served(path, *fresh);
  if (*cached) return served(path, (*cached)->data);
  return make_unexpected(MapError::unavailable(path.key));
}

Result<Bytes, MapError> network_first(const MapStores& stores, const MapResourcePath& path) {
  if (std::optional<Bytes> fresh = map_resolve(stores, path)) return served(path, *fresh);
  Result<std::optional<CachedResource>, MapError> cached = map_cache_touch_get(stores, path.key, map_now_ms());
  if (!cached) return make_unexpected(cached.error());
  if (*cached) return served(path, (*cached)->data);
  Result<std::optional<Bytes>, MapError> packed = map_pack_get(stores, path.key);
  if (!packed) return make_unexpected(packed.error());
  if (*packed) return served(path, **packed);
  return make_unexpected(MapError::unavailable(path.key));
}

}  // namespace

Result<std::vector<std::uint8_t>, MapError> map_resource_lookup(const MapStores& stores, const MapResourcePath& path) {
  return path.offline_first ? offline_first(stores, path) : network_first(stores, path);
}

std::optional<std::vector<std::uint8_t>> map_resolve(const MapStores& stores, const MapResourcePath& path) {
  if (map_now_ms() < stores.offline_until()) return std::nullopt;
  Result<UpstreamAnswer, UpstreamFailure> answer = stores.client().get(upstream_url(stores.upstream_base(), path.path));
  if (!answer) {
    // An answer too large to keep says nothing about the service being reachable.
    if (answer.error().kind == UpstreamFailure::Kind::Unreachable) {
      stores.offline_until_set(map_now_ms() + kMapOfflineWindowMs);
    } else {
      log_warn(kTarget, "refused a map resource", {{"key", path.key}, {"err", answer.error().text}});
    }
    return std::nullopt;
  }
  if (answer->status < 200 || answer->status > 299) return std::nullopt;
  Bytes stored;
  if (answer->gzip_encoded) {
    stored = std::move(answer->body);
  } else {
    Result<Bytes, std::string> packed = gzip_compress_fast(answer->body);
    if (!packed) {
      log_warn(kTarget, "could not compress a map resource", {{"key", path.key}, {"err", packed.error()}});
      return std::nullopt;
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
