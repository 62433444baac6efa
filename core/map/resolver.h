#pragma once
// Where each map resource comes from: the pack, the cache or the tile service, in the order of
// its kind; what the service delivers is kept in the cache. After the service could not be
// reached, it is left alone for 30 s and lookups answer from disk.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/base/result.h"
#include "core/map/map_error.h"
#include "core/map/resource_path.h"
#include "core/map/store.h"

namespace quillory {

inline constexpr std::int64_t kMapFreshMs = 2'592'000'000;  // 30 days
inline constexpr std::int64_t kMapOfflineWindowMs = 30'000;
// The most a stored resource may expand to when it is served.
inline constexpr std::size_t kMapResourceMaxBytes = 64 * 1024 * 1024;

// The resource's bytes, decompressed; Unavailable when nothing holds it, Storage for a failing
// database, Corrupt for a stored copy that is not gzip.
Result<std::vector<std::uint8_t>, MapError> map_resource_lookup(const MapStores& stores, const MapResourcePath& path);

// Why the service gave nothing: empty when it is offline or has no such resource; a text for the
// user when its answer was refused (a redirect to a "file://" address).
struct MapMiss {
  std::string refused;
};

// A fresh copy from the service in its stored (gzip) form, cached on the way; a miss when the
// service is offline, refuses or sends something unusable.
Result<std::vector<std::uint8_t>, MapMiss> map_resolve(const MapStores& stores, const MapResourcePath& path);

}  // namespace quillory
