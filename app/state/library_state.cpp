#include "app/state/library_state.h"

#include <utility>

#include "core/compute/race.h"
#include "core/observability/log.h"

namespace quillory {

LibraryState::LibraryState(AppConfig config, std::optional<std::filesystem::path> config_path)
    : config_path_(std::move(config_path)), config_(std::move(config)) {
  for (CancelFlag& flag : cancel_flags_) flag = std::make_shared<std::atomic<bool>>(false);
}

void LibraryState::background_store(std::shared_ptr<BackgroundSlot> slot,
                                    std::shared_ptr<BackgroundActivity> activity) {
  background_slot_ = std::move(slot);
  background_activity_ = std::move(activity);
}

CancelFlag LibraryState::cancel_flag_take(JobKind kind) {
  const CancelFlag& flag = cancel_flags_[static_cast<std::size_t>(kind)];
  flag->store(false);
  return flag;
}

void LibraryState::cancel_flag_raise(JobKind kind) {
  cancel_flags_[static_cast<std::size_t>(kind)]->store(true);
}

std::shared_ptr<Library> LibraryState::current_library() const {
  NamedMutex::Guard guard(lock_);
  return current_;
}

void LibraryState::set_current(std::shared_ptr<Library> library) {
  std::shared_ptr<Library> previous;
  {
    NamedMutex::Guard guard(lock_);
    previous = std::exchange(current_, std::move(library));
  }
  // The previous handle is let go of outside the lock: closing a library may take a while.
  previous.reset();
  generation_.fetch_add(1, std::memory_order_acq_rel);
}

std::optional<std::filesystem::path> LibraryState::library_root_configured() const {
  NamedMutex::Guard guard(lock_);
  return config_.library_root;
}

AppConfig LibraryState::app_config_get() const {
  NamedMutex::Guard guard(lock_);
  return config_;
}

Status<IoError> LibraryState::app_config_update(const std::function<void(AppConfig&)>& change) {
  AppConfig copy;
  std::uint64_t revision = 0;
  {
    NamedMutex::Guard guard(lock_);
    change(config_);
    copy = config_;
    revision = ++config_revision_;
  }
  if (!config_path_) {
    return make_unexpected(IoError::with_message(std::errc::no_such_file_or_directory,
                                                 "no app config path available to persist the app config"));
  }
  std::lock_guard write_guard(config_write_mutex_);
  // A later save already wrote a copy that holds this change too.
  if (revision < config_written_revision_) return {};
  Status<IoError> written = app_config_write(copy, *config_path_);
  if (written) config_written_revision_ = revision;
  return written;
}

void LibraryState::app_config_change_in_memory(const std::function<void(AppConfig&)>& change) {
  NamedMutex::Guard guard(lock_);
  change(config_);
}

asio::awaitable<void> LibraryState::oplog_task_put(OplogTask task) {
  AsyncMutexGuard guard = co_await oplog_slot_lock_.lock();
  oplog_slot_.emplace(std::move(task));
}

asio::awaitable<std::optional<OplogTask>> LibraryState::oplog_task_take() {
  AsyncMutexGuard guard = co_await oplog_slot_lock_.lock();
  std::optional<OplogTask> task = std::move(oplog_slot_);
  oplog_slot_.reset();
  co_return task;
}

Result<std::shared_ptr<Library>, std::string> current_library_required(const LibraryState& state) {
  std::shared_ptr<Library> library = state.current_library();
  if (!library) return make_unexpected(std::string(kNoLibraryOpen));
  return library;
}

namespace {

constexpr std::string_view kLogTarget = "quillory::app::state";
constexpr auto kExitFlushLimit = std::chrono::seconds(5);

asio::awaitable<void> stop_and_join(LibraryState& state) {
  std::optional<OplogTask> loop = co_await state.oplog_task_take();
  if (!loop) co_return;
  if (loop->fire_stop) loop->fire_stop();
  TaskResult<void> ended = co_await loop->task.join();
  if (!ended) {
    log_warn(kLogTarget, "op log: the background task ended abnormally", {{"error", ended.error().text()}});
  }
}

}  // namespace

asio::awaitable<void> oplog_task_stop_wait(LibraryState& state, std::chrono::steady_clock::duration limit) {
  std::optional<std::monostate> finished = co_await with_timeout(limit, stop_and_join(state));
  if (!finished) log_warn(kLogTarget, "op log: the last flush takes too long, not waiting for it");
}

void app_exit_flush(LibraryState& state) { (void)block_on(oplog_task_stop_wait(state, kExitFlushLimit)); }

}  // namespace quillory
