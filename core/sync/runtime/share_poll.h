#pragma once
// Every 5 s a step probes the folder, moves the share link
// between online, unanswered, offline and draining, sends what waits while draining, pulls other
// computers' operations and keeps the time of the last step that ended caught up.
#include <cstdint>
#include <memory>

#include "core/compute/asio.h"
#include "core/library/library.h"

namespace quillory {

inline constexpr std::int64_t kSyncedAtSaveIntervalMs = 60'000;

// Runs until its task is cancelled; a step it started then runs to its end.
asio::awaitable<void> share_poll_loop(std::shared_ptr<Library> library);
asio::awaitable<void> share_poll_step(std::shared_ptr<Library> library);

// The last caught-up sync is now; the device setting follows at most once a minute.
void share_status_keep_synced_at(Library& library, std::int64_t now_ms);

}  // namespace quillory
