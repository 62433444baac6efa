#include "core/process/captured_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

RunCancelFlag new_flag(bool raised = false) { return std::make_shared<std::atomic<bool>>(raised); }

ChildCommand shell_script(std::string script) { return ChildCommand{"/bin/sh", {"-c", std::move(script)}}; }

TEST(CapturedRun, CapturesBothStreamsAndTheExitCodeOfAQuickChild) {
  auto run = subprocess_run_captured(shell_script("printf out; printf err >&2; exit 3"), "clip.mov", new_flag(), 10s);
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->stdout_bytes, "out");
  EXPECT_EQ(run->stderr_bytes, "err");
  EXPECT_EQ(run->exit_code, 3u);
}

TEST(CapturedRun, ArgumentsReachTheChildUnchangedWithoutAShell) {
  // A shell would expand these; an argument vector hands them over as they are.
  auto run = subprocess_run_captured(ChildCommand{"/bin/echo", {"$HOME", "a b", "*;rm -rf x"}}, "n", new_flag(), 10s);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->stdout_bytes, "$HOME a b *;rm -rf x\n");
}

TEST(CapturedRun, LargeOutputOnBothStreamsDoesNotStallAndStandardErrorKeepsItsHeadAndTail) {
  auto run = subprocess_run_captured(
      shell_script("head -c 3000000 /dev/zero; printf BEGIN >&2; head -c 3000000 /dev/zero >&2; printf END >&2"), "n",
      new_flag(), 20s);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->stdout_bytes.size(), 3'000'000u);
  EXPECT_EQ(run->stderr_bytes.size(), kCapturedStderrHead + kCapturedStderrTail);
  EXPECT_TRUE(run->stderr_bytes.starts_with("BEGIN"));
  EXPECT_TRUE(run->stderr_bytes.ends_with("END"));
}

TEST(CapturedRun, AGrandchildHoldingThePipesOpenDoesNotHoldTheRunPastItsDeadline) {
  const auto start = Clock::now();
  auto run = subprocess_run_captured(shell_script("sleep 30 & echo started"), "n", new_flag(), 300ms);
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->exit_code, 0u);
  EXPECT_EQ(run->stdout_bytes, "started\n");
  EXPECT_LT(Clock::now() - start, 10s);
}

TEST(CapturedRun, AFlagRaisedBeforeTheStartKillsTheChildAtOnce) {
  const auto start = Clock::now();
  auto run = subprocess_run_captured(shell_script("exec sleep 30"), "n", new_flag(true), 60s);
  ASSERT_FALSE(run);
  EXPECT_TRUE(run.error().is_cancelled());
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST(CapturedRun, AFlagRaisedDuringTheRunCancelsIt) {
  RunCancelFlag flag = new_flag();
  std::thread raiser([flag] {
    std::this_thread::sleep_for(300ms);
    flag->store(true);
  });
  auto run = subprocess_run_captured(shell_script("exec sleep 30"), "n", flag, 60s);
  raiser.join();
  ASSERT_FALSE(run);
  EXPECT_TRUE(run.error().is_cancelled());
}

TEST(CapturedRun, TheDeadlineKillsTheChildWhichReportsExitCodeOne) {
  auto run = subprocess_run_captured(shell_script("echo started >&2; exec sleep 30"), "n", new_flag(), 300ms);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 1u);
  EXPECT_EQ(run->stderr_bytes, "started\n");
}

TEST(CapturedRun, AChildThatClosesItsStreamsAndLingersIsWaitedForOnlyUntilTheDeadline) {
  const auto start = Clock::now();
  auto run = subprocess_run_captured(shell_script("exec >&- 2>&-; exec sleep 30"), "n", new_flag(), 400ms);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 1u);
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST(CapturedRun, AProgramThatCannotStartIsASpawnFailureNamingIt) {
  for (const std::string program : {"ffmpeg", "exiftool"}) {
    auto run = subprocess_run_captured(ChildCommand{"/nonexistent/" + program, {}}, "/videos/a.mov", new_flag(), 10s);
    ASSERT_FALSE(run);
    EXPECT_FALSE(run.error().is_cancelled());
    EXPECT_EQ(run.error().text, "spawning " + program + " for /videos/a.mov failed: No such file or directory");
  }
}

// A silent child is stopped at the idle limit, long before its deadline; one that keeps reading
// or writing is not, whatever its output streams show.
TEST(CapturedRun, TheIdleLimitStopsAChildThatReadsAndWritesNothing) {
  const auto start = Clock::now();
  auto silent = subprocess_run_captured(shell_script("echo started >&2; exec sleep 30"), "n", new_flag(), 60s, 1500ms);
  ASSERT_TRUE(silent) << silent.error().text;
  EXPECT_TRUE(silent->stalled);
  EXPECT_EQ(silent->exit_code, 1u);
  EXPECT_LT(Clock::now() - start, 10s);

  // It writes a little every half second, three seconds long.
  auto busy = subprocess_run_captured(shell_script("for i in 1 2 3 4 5 6; do echo tick; sleep 0.5; done"), "n",
                                      new_flag(), 60s, 1500ms);
  ASSERT_TRUE(busy) << busy.error().text;
  EXPECT_FALSE(busy->stalled);
  EXPECT_EQ(busy->exit_code, 0u);
}

// Opened files reach the child under the numbers asked for, even when each one's number here is
// the other's number there.
TEST(CapturedRun, InheritedDescriptorsReachTheChildUnderTheirNumbers) {
  int first[2];
  int second[2];
  ASSERT_EQ(::pipe2(first, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(second, O_CLOEXEC), 0);
  ASSERT_EQ(::write(first[1], "one", 3), 3);
  ASSERT_EQ(::write(second[1], "two", 3), 3);
  const int a = ::fcntl(first[0], F_DUPFD_CLOEXEC, 40);
  const int b = ::fcntl(second[0], F_DUPFD_CLOEXEC, a + 1);
  for (int fd : {first[0], first[1], second[0], second[1]}) ::close(fd);
  ChildCommand command = shell_script("cat /proc/self/fd/" + std::to_string(b) + "; cat /proc/self/fd/" + std::to_string(a));
  command.inherited = {{a, b}, {b, a}};
  auto run = subprocess_run_captured(command, "n", new_flag(), 10s);
  ::close(a);
  ::close(b);
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->stdout_bytes, "onetwo");
}

TEST(CapturedRun, TheChildStartsWithStandardInputEmpty) {
  auto run = subprocess_run_captured(shell_script("wc -c"), "n", new_flag(), 10s);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->stdout_bytes, "0\n");
}

}  // namespace
}  // namespace quillory
