// Web addresses and folders reach the desktop's opener as one argument, never through a shell.
#include <gtest/gtest.h>

#include <fstream>

#include "app/services/opener.h"
#include "platform/files.h"
#include "tests/app/services/recording_opener.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::RecordingOpener;

// Installs a recorder as the opener that open_web_url ends up calling, so no test here starts a
// browser. The fixture keeps its own shared pointer to the recorder, which lets a test read the
// targets or switch on the failure after the install.
class WebUrl : public ::testing::Test {
 protected:
  void SetUp() override { opener_install(recorder); }
  // Puts a real ProcessOpener back, because the installed opener outlives the test and would
  // otherwise still be this recorder in the next one.
  void TearDown() override { opener_install(std::make_shared<ProcessOpener>()); }
  std::shared_ptr<RecordingOpener> recorder = std::make_shared<RecordingOpener>();
};

TEST_F(WebUrl, OnlyHttpAndHttpsInAnyCaseReachTheOpenerUnchanged) {
  // A space, a semicolon and a tilde all mean something to a shell. They must arrive as typed, and
  // so must the capitals of the scheme.
  for (const char* url : {"http://example.test/a b", "HTTPS://example.test/?q=1;rm -rf ~", "Https://x"}) {
    EXPECT_TRUE(open_web_url(url)) << url;
  }
  EXPECT_EQ(recorder->targets, (std::vector<std::string>{"http://example.test/a b",
                                                          "HTTPS://example.test/?q=1;rm -rf ~", "Https://x"}));
  for (const char* url : {"mailto:a@b.test", "file:///etc/passwd", "ftp://x.test", "example.test", "://x", "",
                          "javascript://x", "http:/x"}) {
    const Status<std::string> refused = open_web_url(url);
    ASSERT_FALSE(refused) << url;
    EXPECT_EQ(refused.error(), "refusing to open non-web URL: " + std::string(url));
  }
  EXPECT_EQ(recorder->targets.size(), 3u);
}

TEST_F(WebUrl, TheOpenersFailureIsReported) {
  recorder->fail = true;
  const Status<std::string> failed = open_web_url("https://x.test");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "failed to open https://x.test in the system browser: no handler");
}

TEST(ProcessOpener, PassesTheTargetAsOneArgumentWithoutAShell) {
  testing::TempDir dir;
  const std::filesystem::path script = dir / "opener.sh";
  const std::filesystem::path seen = dir / "seen";
  // The script writes its argument count and its first argument, so a target split at a space or
  // semicolon would show a count other than 1.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << seen.native() << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // If a shell evaluated this target, the command substitution would create the file "pwned".
  const std::string target = "https://x.test/$(touch " + (dir / "pwned").native() + ")?a=1&b=2;echo`id`";
  ProcessOpener opener(script.native());
  ASSERT_TRUE(opener.open(target));
  EXPECT_EQ(platform::read_file(seen).value_or(""), "1|" + target);
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));

  std::ofstream(script) << "#!/bin/sh\nexit 3\n";
  const Status<std::string> failed = opener.open("https://x.test");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), script.native() + " exited with status 3");
  const Status<std::string> missing = ProcessOpener("quillory-no-such-opener").open("https://x.test");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "quillory-no-such-opener could not be started: No such file or directory");
}

TEST(ProcessOpener, AnOpenerThatDoesNotFinishIsWaitedForOnlyUntilItsLimit) {
  // It lets go of the test's output, which the test runner would otherwise wait on for 30 s.
  testing::TempDir dir;
  const std::filesystem::path script = dir / "lingers.sh";
  // The second exec turns the shell into sleep itself, so a single process lingers and not a shell
  // with a child.
  std::ofstream(script) << "#!/bin/sh\nexec >/dev/null 2>&1\nexec sleep \"$1\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const auto start = std::chrono::steady_clock::now();
  const Status<std::string> opened = ProcessOpener(script.native(), std::chrono::milliseconds(300)).open("30");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), script.native() + " did not finish within 300 ms");
  // Ten seconds leaves a slow machine ample room above the 300 ms limit, yet stays well below the
  // 30 s sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace quillory
