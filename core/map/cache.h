#pragma once
// The resource cache: gzip copies of what the tile service delivered, by key, kept under a byte
// capacity by dropping the least recently used. One connection, so its statements take turns.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/map/map_error.h"
#include "core/map/store.h"

namespace quillory {

struct CachedResource {
  std::vector<std::uint8_t> data;  // gzip
  std::int64_t stored_at = 0;      // Unix ms of the fetch
};

// Reads a copy and marks it used at `now_ms`, whatever its age. The read time is kept in memory
// and written with the others in one transaction a few seconds later or before the next store;
// a failed write of them is logged and tried again then, and does not fail the read.
Result<std::optional<CachedResource>, MapError> map_cache_touch_get(const MapStores& stores, std::string_view key,
                                                                    std::int64_t now_ms);

// The stored (compressed) bytes of every copy.
Result<std::uint64_t, MapError> map_cache_total(const MapStores& stores);
Status<MapError> map_cache_clear(const MapStores& stores);

// Stores a fresh copy and, when the total passes the capacity, deletes the least recently used
// copies (equal times by key) until it no longer does; all in one transaction, which first writes
// the read times not written yet.
Status<MapError> map_cache_store(const MapStores& stores, std::string_view key, std::span<const std::uint8_t> data);

}  // namespace quillory
