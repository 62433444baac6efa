#include "core/observability/panic_hook.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <regex>
#include <source_location>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/base/json_io.h"
#include "core/observability/crash_reports.h"
#include "core/observability/log.h"
#include "platform/threads.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& path) { return platform::read_file(path).value_or(""); }

std::string site_text(const std::source_location& site) {
  return std::string(site.file_name()) + ":" + std::to_string(site.line()) + ":" + std::to_string(site.column());
}

// Writes each event at once (the file logger's writer would not get to run before the abort).
class EventFile final : public LogSubscriber {
 public:
  explicit EventFile(const fs::path& path) : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {}
  bool enabled(LogLevel, std::string_view) const override { return true; }
  void write(const LogEvent& event) override {
    const std::string text = std::to_string(static_cast<int>(event.level)) + " " + std::string(event.target) +
                             "\n" + std::string(event.message);
    (void)::write(fd_, text.data(), text.size());
  }

 private:
  int fd_;
};

class PanicHookTest : public ::testing::Test {
 protected:
  testing::TempDir temp;
  fs::path logs = temp / "quillory" / "logs";
  fs::path crash = temp / "quillory" / "crash";
  fs::path pending = crash / "pending";

  // In the child process: the hook as start-up installs it.
  void setup_in_child(bool reporting) const {
    panic_hook_setup(logs, crash);
    crash_reporting_flag = reporting;
  }

  // The block's lines after the backtrace heading are frames; check the four lines before it.
  static void expect_block(const std::string& block, const std::string& thread, const std::string& location,
                           const std::string& payload) {
    const std::regex form("==== panic at unix [0-9]+ ====\nthread '([^']*)' panicked at (.*):\n"
                          "([^\n]*)\nbacktrace:\n(  [0-9]+: [^\n]*\n)*");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(block, m, form)) << block;
    EXPECT_EQ(m[1], thread);
    EXPECT_EQ(m[2], location);
    EXPECT_EQ(m[3], payload);
  }
};

TEST(PanicBlock, HasTheFixedLayout) {
  EXPECT_EQ(panic_block_format(1766000000, "quillory-bg-2", "core/a.cpp:10:5", "it broke", "  0: f\n  1: g"),
            "==== panic at unix 1766000000 ====\n"
            "thread 'quillory-bg-2' panicked at core/a.cpp:10:5:\n"
            "it broke\n"
            "backtrace:\n"
            "  0: f\n  1: g\n");
}

TEST_F(PanicHookTest, UnnamedThreadAppendsOneBlockLogsItAndWritesNoReportWhenReportingIsOff) {
  fs::create_directories(logs);
  std::ofstream(logs / "panic.log") << "earlier\n";
  const std::source_location site = std::source_location::current();
  EXPECT_DEATH(
      {
        setup_in_child(false);
        log_subscriber_install(std::make_unique<EventFile>(temp / "events"));
        std::thread([&] { panic("disk on fire", site); }).join();
      },
      "thread 'unnamed' panicked at .*:\ndisk on fire");

  const std::string log = file_text(logs / "panic.log");
  ASSERT_EQ(log.rfind("earlier\n", 0), 0u) << log;
  const std::string block = log.substr(std::string("earlier\n").size());
  expect_block(block, "unnamed", site_text(site), "disk on fire");
  EXPECT_EQ(file_text(temp / "events"), std::to_string(static_cast<int>(LogLevel::Error)) + " panic\n" + block);
  EXPECT_FALSE(fs::exists(pending));
}

TEST_F(PanicHookTest, ReportingOnWritesAReportAndKeepsTwentyPending) {
  fs::create_directories(pending);
  for (int i = 0; i < 25; ++i) std::ofstream(pending / ("00000000" + std::to_string(10 + i) + "-1-0.json")) << "{}";
  EXPECT_DEATH(
      {
        setup_in_child(true);
        platform::set_current_thread_name("main");
        panic_with(PanicInfo{"", false, std::source_location::current()});
      },
      "thread 'main' panicked at .*:\nnon-string panic payload");

  const auto reports = crash_reports_pending(pending);
  ASSERT_EQ(reports.size(), 20u);
  const std::string block = file_text(logs / "panic.log");
  const auto report = json_parse_strict(file_text(reports.back()));
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ((*report)["report"], block);
  EXPECT_EQ((*report)["app_version"], "2026.12.0");
  EXPECT_NE(block.find("thread 'main' panicked at "), std::string::npos);
  EXPECT_NE(block.find(":\nnon-string panic payload\n"), std::string::npos);
}

TEST_F(PanicHookTest, UncaughtExceptionsTakeThePanicPath) {
  struct Case {
    void (*thrower)();
    const char* payload;
  };
  const Case cases[] = {
      {[] { throw std::runtime_error("catalogue vanished"); }, "catalogue vanished"},
      {[] { throw 42; }, "non-string panic payload"},
  };
  for (const Case& c : cases) {
    fs::remove_all(logs);
    EXPECT_DEATH(
        {
          setup_in_child(false);
          std::thread(c.thrower).join();
        },
        "panicked at <unknown>:0:0:\n");
    expect_block(file_text(logs / "panic.log"), "unnamed", "<unknown>:0:0", c.payload);
  }
}

}  // namespace
}  // namespace quillory
