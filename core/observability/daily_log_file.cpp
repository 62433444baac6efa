#include "core/observability/daily_log_file.h"

#include <cerrno>
#include <system_error>
#include <utility>

namespace quillory {
namespace {

constexpr std::size_t kWriteBufferBytes = 64 * 1024;

std::chrono::system_clock::time_point next_utc_midnight(std::chrono::system_clock::time_point now) {
  return std::chrono::floor<std::chrono::days>(now) + std::chrono::days{1};
}

}  // namespace

std::string log_file_name(std::chrono::system_clock::time_point at) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(at)};
  char name[40];
  std::snprintf(name, sizeof name, "quillory.%04d-%02u-%02u.log", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return name;
}

Result<DailyLogFile, IoError> DailyLogFile::open(std::filesystem::path folder, Clock::time_point now) {
  const std::filesystem::path path = folder / log_file_name(now);
  FileHandle file(std::fopen(path.c_str(), "ae"));
  if (!file) return make_unexpected(IoError::from_errno(errno));
  std::setvbuf(file.get(), nullptr, _IOFBF, kWriteBufferBytes);
  return DailyLogFile(std::move(folder), std::move(file), next_utc_midnight(now));
}

DailyLogFile::DailyLogFile(std::filesystem::path folder, FileHandle file, Clock::time_point next_rotation)
    : folder_(std::move(folder)), file_(std::move(file)), next_rotation_(next_rotation) {}

void DailyLogFile::append(std::string_view line, Clock::time_point now) {
  if (now >= next_rotation_) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    auto next = open(folder_, now);
    if (next) {
      *this = std::move(*next);
    } else {
      next_rotation_ = next_utc_midnight(now);
    }
  }
  std::fwrite(line.data(), 1, line.size(), file_.get());
}

void DailyLogFile::flush() { std::fflush(file_.get()); }

}  // namespace quillory
