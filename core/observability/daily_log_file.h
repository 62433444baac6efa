#pragma once
// The log file of the current UTC day, "quillory.2026-12-19.log" in the log folder. A file that
// exists is appended to, so a restart on the same day continues it. The file switches at 00:00
// UTC; no file is ever deleted. The caller passes the time with each line, which keeps the
// writer's clock in one place and lets tests cross midnight at once.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/io_error.h"
#include "core/base/result.h"

namespace quillory {

std::string log_file_name(std::chrono::system_clock::time_point at);

class DailyLogFile {
 public:
  using Clock = std::chrono::system_clock;

  // Opens (creating when missing) the file of the day of `now`; the folder must exist.
  static Result<DailyLogFile, IoError> open(std::filesystem::path folder, Clock::time_point now);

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

  DailyLogFile(std::filesystem::path folder, FileHandle file, Clock::time_point next_rotation);

  std::filesystem::path folder_;
  FileHandle file_;
  Clock::time_point next_rotation_;
};

}  // namespace quillory
