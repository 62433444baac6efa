#include "core/observability/logging.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "core/observability/log.h"
#include "core/observability/log_line.h"
#include "core/observability/log_writer.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;

std::string file_text(const std::filesystem::path& path) { return platform::read_file(path).value_or(""); }

// What was logged into the folder since `since`, in the day's file or, past midnight, the next.
std::string logged_since(const std::filesystem::path& folder, std::chrono::system_clock::time_point since) {
  const std::string first = log_file_name(since);
  const std::string last = log_file_name(std::chrono::system_clock::now());
  return file_text(folder / first) + (last == first ? std::string() : file_text(folder / last));
}

TEST(LogLine, HoldsUtcTimeLevelTargetMessageAndFieldsOnly) {
  using namespace std::chrono;
  const auto when = sys_days{2026y / December / 19} + 8h + 15min + 2s + 123456us;
  EXPECT_EQ(log_line_format(when, LogEvent{LogLevel::Warn, "quillory::library", "lease lost",
                                           {{"device", "den"}, {"after_ms", "600000"}}}),
            "2026-12-19T08:15:02.123456Z  WARN quillory::library: lease lost device=den after_ms=600000\n");
  EXPECT_EQ(log_line_format(when, LogEvent{LogLevel::Error, "panic", "boom", {}}),
            "2026-12-19T08:15:02.123456Z ERROR panic: boom\n");
}

// Text from outside (another computer's result, a file name) cannot start a line of its own.
TEST(LogLine, ControlCharactersAreEscapedSoOneEventIsOneLine) {
  using namespace std::chrono;
  const auto when = sys_days{2026y / December / 19};
  EXPECT_EQ(log_line_format(when, LogEvent{LogLevel::Info, "quillory::derived", "ingest\nfailed",
                                           {{"outcome", "x\necho owned\r\n\t\x1b[0m\x7f"}}}),
            "2026-12-19T00:00:00.000000Z  INFO quillory::derived: ingest\\nfailed "
            "outcome=x\\necho owned\\r\\n\\t\\x1b[0m\\x7f\n");
}

TEST(LogWriter, WritesQueuedLinesInOrderIntoTodaysFile) {
  testing::TempDir temp;
  const auto now = std::chrono::system_clock::now();
  auto file = DailyLogFile::open(temp.path(), now);
  ASSERT_TRUE(file.has_value());
  auto queue = std::make_shared<LogLineQueue>();
  std::string expected;
  {
    auto writer = LogWriter::start(queue, std::move(*file));
    ASSERT_TRUE(writer.has_value());
    for (int i = 0; i < 1000; ++i) {
      const std::string line = "line " + std::to_string(i) + "\n";
      ASSERT_TRUE(queue->try_push(line));
      expected += line;
    }
  }  // stopping the writer writes what is left
  // Unless the test ran across midnight, everything is in one file.
  const std::string text = file_text(temp / log_file_name(now));
  if (log_file_name(now) == log_file_name(std::chrono::system_clock::now())) {
    EXPECT_EQ(text, expected);
  }
}

// The writer is never stopped, so a child waits for it to reach the file before leaving.
void wait_for_line(const std::filesystem::path& folder, const std::string& text) {
  const auto logged = std::chrono::system_clock::now();
  for (int i = 0; i < 1000 && logged_since(folder, logged).find(text) == std::string::npos; ++i) {
    std::this_thread::sleep_for(10ms);
  }
}

// Runs in a child process: the subscriber is installed once per process.
[[noreturn]] void log_through_two_installs(const std::filesystem::path& a, const std::filesystem::path& b) {
  ::unsetenv("QUILLORY_LOG");
  log_warn("quillory::test", "before any library");
  logging_use_folder(a);
  log_debug("quillory::test", "hidden detail");
  log_info("quillory::test", "opened", {{"root", "/photos"}});
  log_warn("quillory::test", "last line of a");
  wait_for_line(a, "last line of a");
  logging_use_folder(b);
  log_warn("quillory::test", "first line of b");
  wait_for_line(b, "first line of b");
  std::_Exit(0);
}

TEST(LoggingUseFolder, TheLogFollowsTheCurrentLibraryAtTheDefaultLevel) {
  testing::TempDir temp;
  const auto a = temp / "a" / ".quillory" / "logs";
  const auto b = temp / "b" / ".quillory" / "logs";
  const auto started = std::chrono::system_clock::now();
  EXPECT_EXIT(log_through_two_installs(a, b), ::testing::ExitedWithCode(0), "");

  const std::string first = logged_since(a, started);
  EXPECT_EQ(first.find("before any library"), std::string::npos);
  EXPECT_EQ(first.find("hidden detail"), std::string::npos);
  EXPECT_NE(first.find("  INFO quillory::test: opened root=/photos\n"), std::string::npos) << first;
  EXPECT_NE(first.find("  WARN quillory::test: last line of a\n"), std::string::npos) << first;
  EXPECT_EQ(first.find("first line of b"), std::string::npos) << first;
  const std::string second = logged_since(b, started);
  EXPECT_NE(second.find("  WARN quillory::test: first line of b\n"), std::string::npos) << second;
}

[[noreturn]] void fail_twice_then_start(const std::filesystem::path& bad, const std::filesystem::path& good,
                                        const std::filesystem::path& errors) {
  if (std::freopen(errors.c_str(), "w", stderr) == nullptr) std::_Exit(2);
  logging_use_folder(bad);
  logging_use_folder(bad);
  logging_use_folder(good);
  log_warn("quillory::test", "started after all");
  wait_for_line(good, "started after all");
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(LoggingUseFolder, AFailedStartIsReportedOnceAndTriedAgainByTheNextInstall) {
  testing::TempDir temp;
  std::ofstream(temp / "file") << "x";
  const auto bad = temp / "file" / "logs";
  const auto good = temp / "good" / "logs";
  const auto started = std::chrono::system_clock::now();
  EXPECT_EXIT(fail_twice_then_start(bad, good, temp / "stderr.txt"), ::testing::ExitedWithCode(0), "");

  const std::string errors = file_text(temp / "stderr.txt");
  const std::string report = "file logging could not start in " + bad.string();
  const auto first = errors.find(report);
  EXPECT_NE(first, std::string::npos) << errors;
  EXPECT_EQ(errors.find(report, first + 1), std::string::npos) << errors;
  EXPECT_NE(logged_since(good, started).find("started after all"), std::string::npos);
}

TEST(LoggingInit, FailsWhenTheFolderCannotBeCreated) {
  testing::TempDir temp;
  std::ofstream(temp / "file") << "x";
  EXPECT_FALSE(logging_init(temp / "file" / "logs").has_value());
}

}  // namespace
}  // namespace quillory
