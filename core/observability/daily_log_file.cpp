/*
 * Writes log lines to a buffered file named after the UTC day and clears out old day files.
 * Opening resolves the folder, opens the day's file for appending, deletes expired files and
 * records the next midnight. Appending compares the caller's time with that midnight and, once it
 * is reached, replaces the whole object with a freshly opened one. The file name is both written
 * and recognised through log_file_name, so clean-up matches just the names this code produces.
 */
#include "core/observability/daily_log_file.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace quillory {
namespace {

constexpr std::size_t kWriteBufferBytes = 64 * 1024;

// The result is later than `now` even at exactly 00:00, which gives the midnight 24 hours on.
std::chrono::system_clock::time_point next_utc_midnight(std::chrono::system_clock::time_point now) {
  return std::chrono::floor<std::chrono::days>(now) + std::chrono::days{1};
}

// The day of a log file's name; none for any other name.
std::optional<std::chrono::sys_days> day_of_log_file(std::string_view name) {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  char tail = 0;
  if (name.size() != std::string_view("quillory.2026-12-19.log").size()) return std::nullopt;
  // Reading the final 'g' as a fourth item proves that the ".lo" before it matched too; with three
  // items, sscanf would report success whatever followed the day.
  if (std::sscanf(std::string(name).c_str(), "quillory.%4d-%2u-%2u.lo%c", &year, &month, &day, &tail) != 4 ||
      tail != 'g') {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
  // Only the program's own spelling of a date: nothing else in the folder is touched.
  if (!date.ok() || log_file_name(std::chrono::sys_days{date}) != name) return std::nullopt;
  return std::chrono::sys_days{date};
}

// Deletes the day files of days before `first_kept`; anything else in the folder stays. An entry
// is removed itself (a link, never its target); a folder of such a name stays.
void remove_days_before(const platform::OwnedFd& folder, std::chrono::sys_days first_kept) {
  // closedir closes the descriptor it was given, so the listing works on a duplicate and `folder`
  // stays usable for the removals.
  platform::OwnedFd listing(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
  if (listing.get() < 0) return;
  DIR* dir = ::fdopendir(listing.get());
  if (dir == nullptr) return;
  // The directory stream owns the descriptor from here; releasing it earlier would leak it if
  // fdopendir failed.
  listing.release();
  // Names are copied because readdir may overwrite its entry, and removal waits until the listing
  // is finished.
  std::vector<std::string> old;
  while (const dirent* entry = ::readdir(dir)) {
    const auto day = day_of_log_file(entry->d_name);
    if (day && *day < first_kept) old.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : old) (void)platform::remove_at(folder, name);
}

}  // namespace

std::string log_file_name(std::chrono::system_clock::time_point at) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(at)};
  char name[40];
  std::snprintf(name, sizeof name, "quillory.%04d-%02u-%02u.log", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return name;
}

Result<DailyLogFile, IoError> DailyLogFile::open(LogFolder folder, Clock::time_point now,
                                                 platform::MissingFolders missing) {
  // create_directories follows links, so it is used just for a lone path. With a separate base,
  // creation is left to open_folder_below.
  if (missing == platform::MissingFolders::Create && folder.base == folder.folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder.folder, ec);
    if (ec) return make_unexpected(IoError::from_code(ec));
  }
  auto dir = platform::open_folder_below(folder.base, folder.folder, missing);
  if (!dir) return make_unexpected(dir.error());
  auto fd = platform::open_regular_at(*dir, log_file_name(now), platform::FileAccess::Append);
  if (!fd) return make_unexpected(fd.error());
  FileHandle file(::fdopen(fd->get(), "a"));
  if (!file) return make_unexpected(IoError::from_errno(errno));
  // Ownership passes to the stream only after fdopen succeeded; otherwise both or neither would
  // close the descriptor.
  fd->release();
  // setvbuf has to come before any other operation on the stream.
  std::setvbuf(file.get(), nullptr, _IOFBF, kWriteBufferBytes);
  // Today counts as one of the 30 days: on 2026-12-30 the first kept day is 2026-12-01, and the
  // file of 2026-11-30 goes.
  remove_days_before(*dir, std::chrono::floor<std::chrono::days>(now) - std::chrono::days{kLogDaysKept - 1});
  return DailyLogFile(std::move(folder), std::move(file), next_utc_midnight(now));
}

DailyLogFile::DailyLogFile(LogFolder folder, FileHandle file, Clock::time_point next_rotation)
    : folder_(std::move(folder)), file_(std::move(file)), next_rotation_(next_rotation) {}

void DailyLogFile::append(std::string_view line, Clock::time_point now) {
  if (now >= next_rotation_) {
    auto next = open(folder_, now, platform::MissingFolders::Create);
    if (next) {
      *this = std::move(*next);
    } else {
      // Without this, each further line would try the open again.
      next_rotation_ = next_utc_midnight(now);
    }
  }
  std::fwrite(line.data(), 1, line.size(), file_.get());
}

void DailyLogFile::flush() { std::fflush(file_.get()); }

}  // namespace quillory
