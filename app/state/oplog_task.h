#pragma once
// The open library's operation-log sync loop as the shell holds it: the loop's stop signal and
// its task. Stopping fires the signal; the loop then makes its last flush and ends.
#include <chrono>

#include "core/compute/asio.h"
#include "core/compute/task.h"
#include "core/compute/unique_function.h"

namespace quillory {

class LibraryState;

struct OplogTask {
  UniqueFunction<void()> fire_stop;
  Task<void> task;
};

// Takes the loop out of the state's slot, stops it and waits for its end, all within `limit`.
// Logs "op log: the background task ended abnormally" when the loop failed or was cancelled, and
// "op log: the last flush takes too long, not waiting for it" when the limit passed first (the
// loop then goes on by itself; if the slot's lock was not had in time the loop stays in it).
asio::awaitable<void> oplog_task_stop_wait(LibraryState& state, std::chrono::steady_clock::duration limit);

// At the shell's exit event: blocks the calling thread (never a runtime worker) until the
// loop's last flush has ended, at most 5 seconds.
void app_exit_flush(LibraryState& state);

}  // namespace quillory
