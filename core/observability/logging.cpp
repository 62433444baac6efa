#include "core/observability/logging.h"

#include <chrono>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/observability/file_log_subscriber.h"
#include "core/observability/log_filter.h"

namespace quillory {
namespace {

// The slot of the process's writer guard, filled at most once and never released.
LogWriterGuard* g_writer_guard = nullptr;

}  // namespace

Result<LogWriterGuard, IoError> logging_init(const std::filesystem::path& log_folder) {
  std::error_code ec;
  std::filesystem::create_directories(log_folder, ec);
  if (ec) return make_unexpected(IoError::from_code(ec));

  auto file = DailyLogFile::open(log_folder, std::chrono::system_clock::now());
  if (!file) return make_unexpected(std::move(file.error()));

  auto queue = std::make_shared<LogLineQueue>();
  auto writer = LogWriter::start(queue, std::move(*file));
  if (!writer) return make_unexpected(std::move(writer.error()));

  log_subscriber_install(std::make_unique<FileLogSubscriber>(log_filter_from_env(), std::move(queue)));
  return LogWriterGuard{std::move(*writer)};
}

void logging_init_once(const std::filesystem::path& log_folder) {
  static std::once_flag once;
  std::call_once(once, [&] {
    auto guard = logging_init(log_folder);
    if (guard) g_writer_guard = new LogWriterGuard(std::move(*guard));
  });
}

}  // namespace quillory
