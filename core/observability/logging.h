#pragma once
// File logging for the process: daily files in the log folder of the first library installed,
// written by one writer thread behind a bounded queue. Until it is set up no subscriber exists
// and every log event is discarded.
#include <filesystem>
#include <memory>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/observability/log_writer.h"

namespace quillory {

// Keeps the writer thread alive; dropping it writes what is queued and stops the thread.
struct LogWriterGuard {
  std::unique_ptr<LogWriter> writer;
};

// Creates the folder, opens today's file, starts the writer thread and installs the subscriber
// (the level filter from QUILLORY_LOG, else "info") unless one is installed already.
Result<LogWriterGuard, IoError> logging_init(const std::filesystem::path& log_folder);

// The once-per-process entry used by the library install: the first call sets logging up and
// keeps its guard for the rest of the process; a failure is discarded and never retried. Later
// calls, whatever the folder, return at once (a racing call waits for the first to finish).
void logging_init_once(const std::filesystem::path& log_folder);

}  // namespace quillory
