#pragma once
// The log file of the current UTC day, "quillory.2026-12-19.log" in the log folder. A file that
// exists is appended to, so a restart on the same day continues it. The file switches at 00:00
// UTC; the day files older than kLogDaysKept are deleted at each open, so that a computer that
// logs without end cannot fill a shared folder. The caller passes the time with each line,
// which keeps the writer's clock in one place and lets tests cross midnight at once.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "platform/files.h"

namespace quillory {

std::string log_file_name(std::chrono::system_clock::time_point at);

// The day files kept: today's and those of the days before it, this many in all.
inline constexpr int kLogDaysKept = 30;

// Where the files go: `folder`, reached from `base` without following a link below it (the log
// folder of a library lies in a folder that others write to). A lone path trusts all of itself.
struct LogFolder {
  LogFolder(std::filesystem::path only) : base(only), folder(std::move(only)) {}  // NOLINT: implicit
  LogFolder(std::filesystem::path trusted, std::filesystem::path below)
      : base(std::move(trusted)), folder(std::move(below)) {}
  std::filesystem::path base;
  std::filesystem::path folder;
  bool operator==(const LogFolder&) const = default;
};

class DailyLogFile {
 public:
  using Clock = std::chrono::system_clock;

  // Opens (creating when missing) the file of the day of `now`; the folder must exist unless
  // `missing` says to create it.
  static Result<DailyLogFile, IoError> open(LogFolder folder, Clock::time_point now,
                                            platform::MissingFolders missing = platform::MissingFolders::Refuse);

  // Switches to the new day's file first when `now` has reached the next 00:00 UTC. When that
  // file cannot be opened (the folder is re-created if it has gone), the line goes to the old
  // file and the switch is tried again at the following midnight.
  void append(std::string_view line, Clock::time_point now);
  void flush();

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

  DailyLogFile(LogFolder folder, FileHandle file, Clock::time_point next_rotation);

  LogFolder folder_;
  FileHandle file_;
  Clock::time_point next_rotation_;
};

}  // namespace quillory
