#pragma once
// File logging for the process: daily files in the log folder of the current library, written
// by one writer thread behind a bounded queue. Until it is set up no subscriber exists and every
// log event is discarded.
#include <filesystem>
#include <memory>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/observability/daily_log_file.h"
#include "core/observability/log.h"
#include "core/observability/log_filter.h"
#include "core/observability/log_writer.h"

namespace quillory {

// Keeps the writer thread alive; dropping it writes what is queued and stops the thread.
struct LogWriterGuard {
  std::unique_ptr<LogWriter> writer;
};

// Creates the folder, opens today's file, starts the writer thread and installs the subscriber
// (the level filter from QUILLORY_LOG, else "info") unless one is installed already.
Result<LogWriterGuard, IoError> logging_init(const LogFolder& log_folder);

// The entry used by each library install: the first call that succeeds sets logging up and keeps
// its guard for the rest of the process; a later call with another folder moves the writer
// there, so the log follows the current library. A failure leaves logging as it was and is
// reported once per process (on standard error while no log file exists); the next install
// tries again. Calls are serialised.
void logging_use_folder(const LogFolder& log_folder);

// The subscriber that file logging installs: filters on the caller's thread, formats there, and
// offers the line to the writer's queue without waiting.
class FileLogSubscriber final : public LogSubscriber {
 public:
  FileLogSubscriber(LogFilter filter, std::shared_ptr<LogLineQueue> queue);

  bool enabled(LogLevel level, std::string_view target) const override;
  void write(const LogEvent& event) override;

 private:
  LogFilter filter_;
  std::shared_ptr<LogLineQueue> queue_;
};

}  // namespace quillory
