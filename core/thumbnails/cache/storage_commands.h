#pragma once
// The work behind the thumbnail storage commands: the state of this computer's cache of the
// open library, a change of its capacity, and filling it ahead of time.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/thumbnails/cache/store.h"

namespace quillory {

inline constexpr std::size_t kPrefetchTasksPerRequest = 4;

// Stores the capacity in this computer's settings of the library; blocking, its failure is the
// text given to the interface.
using CapacitySettingWrite = std::function<Status<std::string>(std::uint64_t capacity_bytes)>;

// Only an offered capacity is taken; it is saved first, then applied to the store and to the
// open cache (deleting least recently used files). The status after the change.
asio::awaitable<Result<ThumbStorageStatus, std::string>> thumb_storage_capacity_change(
    std::shared_ptr<ThumbStore> store, std::uint64_t capacity_bytes, CapacitySettingWrite save);

// Reads every servable path not yet cached through the store, at most 4 at once; stops starting
// reads as soon as a later request has begun. Failures of single files are logged at debug level.
asio::awaitable<void> thumbs_prefetch_paths(std::shared_ptr<ThumbStore> store, std::filesystem::path root,
                                            std::vector<std::string> paths);

}  // namespace quillory
