#pragma once
// The shell's shared application state: the configuration and the current library behind the
// "library state lock", this computer's context, the cancel flags of the job kinds, the
// background slot and activity, and the slot of the current library's sync loop.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/state/app_config.h"
#include "app/state/job_kind.h"
#include "core/base/io_error.h"
#include "core/base/named_lock.h"
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/compute/async_semaphore.h"
#include "core/compute/task.h"
#include "core/compute/unique_function.h"
#include "core/jobs/library_job.h"

namespace quillory {

struct Library;
struct DeviceContext;
class BackgroundSlot;
class BackgroundActivity;

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// The open library's operation-log sync loop as the shell holds it: the loop's stop signal and
// its task. Stopping fires the signal; the loop then makes its last flush and ends.
struct OplogTask {
  UniqueFunction<void()> fire_stop;
  Task<void> task;
};

inline constexpr std::string_view kNoLibraryOpen = "no library is currently open";

class LibraryState {
 public:
  LibraryState(AppConfig config, std::optional<std::filesystem::path> config_path);
  LibraryState(const LibraryState&) = delete;
  LibraryState& operator=(const LibraryState&) = delete;

  const std::optional<std::filesystem::path>& config_path() const { return config_path_; }

  // Stored once by start-up before the shell serves calls; none when it could not be built.
  void device_context_store(std::shared_ptr<const DeviceContext> context) {
    device_context_ = std::move(context);
  }
  const std::shared_ptr<const DeviceContext>& device_context() const { return device_context_; }

  // One permit for the background jobs and the interface's activity, process-wide; stored by
  // start-up before the shell serves calls.
  void background_store(std::shared_ptr<BackgroundSlot> slot, std::shared_ptr<BackgroundActivity> activity);
  const std::shared_ptr<BackgroundSlot>& background_slot() const { return background_slot_; }
  const std::shared_ptr<BackgroundActivity>& background_activity() const { return background_activity_; }

  // A job calls this when it starts: the flag is set back to false and shared with the job.
  CancelFlag cancel_flag_take(JobKind kind);
  // Raises the flag of every running job of that kind.
  void cancel_flag_raise(JobKind kind);

  std::atomic<bool>& crash_upload_running() { return crash_upload_running_; }
  // Set while a face pass of this process (a scan or a rescan) runs.
  std::atomic<bool>& face_scan_running() { return face_scan_running_; }
  // Set while a text scan, or a tag scan, of this process runs.
  std::atomic<bool>& ocr_scan_running() { return ocr_scan_running_; }
  std::atomic<bool>& tag_scan_running() { return tag_scan_running_; }
  // Claimed by the one face crop backfill that runs now.
  std::atomic<bool>& face_crops_running() { return face_crops_running_; }

  // Held by the one library job (import, adoption, folder reconcile) that runs now.
  LibraryJobFlag& library_job() { return library_job_; }

  // A new handle to the current library, or none. The handle stays valid after another
  // library has become current.
  std::shared_ptr<Library> current_library() const;
  // Makes the library current, then raises the generation counter.
  void set_current(std::shared_ptr<Library> library);
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
  std::optional<std::filesystem::path> library_root_configured() const;

  AppConfig app_config_get() const;
  // Changes the configuration under the lock and writes the copy taken there after releasing
  // it. Writes are serialised and a copy older than the one on disk is not written, so the
  // file always ends with the newest configuration. The change stays in memory when the write
  // fails.
  Status<IoError> app_config_update(const std::function<void(AppConfig&)>& change);
  // Changes the configuration in memory only (putting back a value whose save failed).
  void app_config_change_in_memory(const std::function<void(AppConfig&)>& change);

  // The slot of the current library's sync loop.
  asio::awaitable<void> oplog_task_put(OplogTask task);
  asio::awaitable<std::optional<OplogTask>> oplog_task_take();

 private:
  std::optional<std::filesystem::path> config_path_;
  std::shared_ptr<const DeviceContext> device_context_;
  std::shared_ptr<BackgroundSlot> background_slot_;
  std::shared_ptr<BackgroundActivity> background_activity_;
  std::array<CancelFlag, kJobKindCount> cancel_flags_;
  std::atomic<bool> crash_upload_running_{false};
  std::atomic<bool> face_scan_running_{false};
  std::atomic<bool> ocr_scan_running_{false};
  std::atomic<bool> tag_scan_running_{false};
  std::atomic<bool> face_crops_running_{false};
  LibraryJobFlag library_job_;

  mutable NamedMutex lock_{"library state lock"};
  AppConfig config_;                   // guarded by lock_
  std::uint64_t config_revision_ = 0;  // guarded by lock_
  std::shared_ptr<Library> current_;   // guarded by lock_
  std::atomic<std::uint64_t> generation_{0};

  std::mutex config_write_mutex_;
  std::uint64_t config_written_revision_ = 0;  // guarded by config_write_mutex_

  AsyncMutex oplog_slot_lock_;
  std::optional<OplogTask> oplog_slot_;  // guarded by oplog_slot_lock_
};

// The current library, or the error text "no library is currently open".
Result<std::shared_ptr<Library>, std::string> current_library_required(const LibraryState& state);

// Takes the loop out of the state's slot, stops it and waits for its end, all within `limit`.
// Logs "op log: the background task ended abnormally" when the loop failed or was cancelled, and
// "op log: the last flush takes too long, not waiting for it" when the limit passed first (the
// loop then goes on by itself; if the slot's lock was not had in time the loop stays in it).
asio::awaitable<void> oplog_task_stop_wait(LibraryState& state, std::chrono::steady_clock::duration limit);

// At the shell's exit event: blocks the calling thread (never a runtime worker) until the
// loop's last flush has ended, at most 5 seconds.
void app_exit_flush(LibraryState& state);

}  // namespace quillory
