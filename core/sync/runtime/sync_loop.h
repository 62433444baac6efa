#pragma once
// One background loop per open library: it sends this computer's journaled operations while
// the library folder answers, runs the share poll and schedules the housekeeping. Stopping it makes a last flush. One catalogue never has two
// loops in this process: starting a loop stops the catalogue's earlier one and waits for its
// end before the new one begins.
#include <chrono>
#include <memory>
#include <variant>

#include "core/compute/asio.h"
#include "core/compute/channel.h"
#include "core/compute/task.h"
#include "core/library/library.h"

namespace quillory {

inline constexpr std::chrono::milliseconds kSyncLoopTick{500};

struct SyncLoopHandle {
  ChannelSender<std::monostate> stop;  // keeps at most one pending wake-up
  Task<void> task;                     // ends after the last flush

  void fire_stop() const { (void)stop.try_send(std::monostate{}); }
};

// Spawns the loop on the runtime and returns at once. Dropping the handle without stopping the
// loop leaves it running.
SyncLoopHandle sync_loop_start(std::shared_ptr<Library> library);

}  // namespace quillory
