#include "core/process/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace quillory {
namespace {

using namespace std::chrono_literals;

// Starts a long child the way the program starts ffmpeg, says its pid, and waits to be ended.
TEST(ProgramEndChild, StartsALongChildAndWaits) {
  if (std::getenv("QUILLORY_TEST_PROGRAM_END") == nullptr) GTEST_SKIP() << "runs only as the child of another test";
  auto child = child_spawn(ChildCommand{"/bin/sleep", {"60"}}, ChildOutput::Inherited);
  ASSERT_TRUE(child);
  ::dprintf(3, "child %d\n", static_cast<int>((*child)->pid));
  std::this_thread::sleep_for(60s);
}

// The pid of the program's child once the program has said it.
pid_t said_child(int output) {
  std::string said;
  char c = 0;
  while (::read(output, &c, 1) == 1 && c != '\n') said.push_back(c);
  const std::size_t at = said.rfind("child ");
  return at == std::string::npos ? -1 : static_cast<pid_t>(std::stol(said.substr(at + 6)));
}

// However the program ends (killed, or told to end as a desktop session tells it), its children
// end with it rather than running on for minutes.
TEST(ChildProcess, AChildEndsWithTheProgramThatStartedIt) {
  // The children of an ended program come to this process, which can then see them end.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (const int ending : {SIGKILL, SIGTERM}) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const ChildCommand program{"/proc/self/exe", {"--gtest_filter=ProgramEndChild.StartsALongChildAndWaits"}, {{pipe_fds[1], 3}}};
    ::setenv("QUILLORY_TEST_PROGRAM_END", "1", 1);
    auto started = child_spawn(program, ChildOutput::Inherited);
    ::unsetenv("QUILLORY_TEST_PROGRAM_END");
    ::close(pipe_fds[1]);
    ASSERT_TRUE(started);
    const pid_t grandchild = said_child(pipe_fds[0]);
    ::close(pipe_fds[0]);
    ASSERT_GT(grandchild, 0);
    ::kill((*started)->pid, ending);
    ASSERT_TRUE(child_wait(*started, std::chrono::steady_clock::now() + 10s));

    int status = 0;
    pid_t reaped = 0;
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    while ((reaped = ::waitpid(grandchild, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(20ms);
    }
    if (reaped == 0) ::kill(grandchild, SIGKILL);
    ASSERT_EQ(reaped, grandchild) << "the child outlived the program ended by signal " << ending;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }
}

}  // namespace
}  // namespace quillory
