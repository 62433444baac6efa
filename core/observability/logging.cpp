/*
 * Sets up file logging for the process and points it at another folder when asked. A single slot,
 * guarded by its mutex, remembers the running writer, the folder in use and whether a failure was
 * already reported. Events are formatted on the calling thread and pass through a queue shared by
 * the subscriber and the writer.
 */
#include "core/observability/logging.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "core/base/path_text.h"
#include "core/observability/log.h"
#include "core/observability/log_filter.h"
#include "core/observability/log_line.h"

namespace quillory {

namespace {

struct LoggingSlot {
  std::mutex mutex;
  LogWriterGuard* guard = nullptr;  // filled by the first set-up that succeeds, never released
  std::optional<LogFolder> folder;
  bool failure_reported = false;
};

LoggingSlot& logging_slot() {
  static LoggingSlot slot;
  return slot;
}

Result<DailyLogFile, IoError> open_log_file(const LogFolder& log_folder) {
  return DailyLogFile::open(log_folder, std::chrono::system_clock::now(), platform::MissingFolders::Create);
}

void report_failure_once(LoggingSlot& slot, const std::filesystem::path& log_folder, const IoError& error) {
  // The flag covers both kinds of failure and is not reset by a later success: after a failed
  // start has been printed, a failed move stays silent.
  if (slot.failure_reported) return;
  slot.failure_reported = true;
  if (slot.guard != nullptr) {
    log_warn("quillory::observability", "file logging could not move to the library's log folder",
             {{"folder", path_text(log_folder)}, {"error", error.text()}});
    return;
  }
  std::fprintf(stderr, "quillory: file logging could not start in %s: %s\n", path_text(log_folder).c_str(),
               error.text().c_str());
}

}  // namespace

Result<LogWriterGuard, IoError> logging_init(const LogFolder& log_folder) {
  auto file = open_log_file(log_folder);
  if (!file) return make_unexpected(std::move(file.error()));

  auto queue = std::make_shared<LogLineQueue>();
  auto writer = LogWriter::start(queue, std::move(*file));
  if (!writer) return make_unexpected(std::move(writer.error()));

  // Installed last, so a failure to open the file or start the thread returns before any
  // subscriber exists. The writer already holds its own reference to the queue.
  log_subscriber_install(std::make_unique<FileLogSubscriber>(log_filter_from_env(), std::move(queue)));
  return LogWriterGuard{std::move(*writer)};
}

void logging_use_folder(const LogFolder& log_folder) {
  LoggingSlot& slot = logging_slot();
  std::lock_guard guard(slot.mutex);
  if (slot.guard == nullptr) {
    auto started = logging_init(log_folder);
    if (!started) return report_failure_once(slot, log_folder.folder, started.error());
    slot.guard = new LogWriterGuard(std::move(*started));
  } else if (slot.folder != log_folder) {
    // The new file is opened before the writer hears of it; if that fails, the writer carries on
    // with its present file.
    auto file = open_log_file(log_folder);
    if (!file) return report_failure_once(slot, log_folder.folder, file.error());
    slot.guard->writer->switch_file(std::move(*file));
  }
  // Reached only on success. After a failed move the slot still names the old folder, so a
  // repeated call with the new one differs from it and tries again.
  slot.folder = log_folder;
}

FileLogSubscriber::FileLogSubscriber(LogFilter filter, std::shared_ptr<LogLineQueue> queue)
    : filter_(std::move(filter)), queue_(std::move(queue)) {}

bool FileLogSubscriber::enabled(LogLevel level, std::string_view target) const {
  return filter_.enabled(level, target);
}

void FileLogSubscriber::write(const LogEvent& event) {
  // The time is taken here on the logging thread, so it does not include the wait in the queue.
  // The result is ignored because the queue counts its own drops.
  queue_->try_push(log_line_format(std::chrono::system_clock::now(), event));
}

}  // namespace quillory
