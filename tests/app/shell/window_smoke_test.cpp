// The real windows under a virtual display: the splash appears and loads its page, the main
// window is made hidden.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/program_binary.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string rest = path;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const fs::path candidate = fs::path(rest.substr(0, colon)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
  }
  return std::nullopt;
}

// The program under xvfb-run in a process group of its own, its standard output piped here.
class WindowedProgram {
 public:
  WindowedProgram(const fs::path& xvfb_run, const fs::path& program, const TempDir& home) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const std::string home_text = home.path().string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::dup2(pipe_ends[1], STDOUT_FILENO);
      ::setenv("HOME", home_text.c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (home_text + "/config").c_str(), 1);
      ::setenv("XDG_DATA_HOME", (home_text + "/data").c_str(), 1);
      ::setenv("XDG_CACHE_HOME", (home_text + "/cache").c_str(), 1);
      ::unsetenv("WAYLAND_DISPLAY");
      const std::string xvfb = xvfb_run.string();
      const std::string bin = program.string();
      std::vector<char*> argv{const_cast<char*>(xvfb.c_str()), const_cast<char*>("-a"), const_cast<char*>(bin.c_str()),
                              const_cast<char*>("--print-window-events"), nullptr};
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(pipe_ends[1]);
    out_ = pipe_ends[0];
  }
  ~WindowedProgram() {
    ::kill(-pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(out_);
  }

  // Lines until every expected one was seen or the program stops printing for `patience`.
  std::set<std::string> lines_until(const std::set<std::string>& expected, std::chrono::seconds patience) {
    std::set<std::string> seen;
    std::string pending;
    while (!std::includes(seen.begin(), seen.end(), expected.begin(), expected.end())) {
      pollfd ready{out_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(patience).count())) <= 0) break;
      char buffer[4096];
      const ssize_t got = ::read(out_, buffer, sizeof buffer);
      if (got <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(got));
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        seen.insert(pending.substr(0, end));
      }
    }
    return seen;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

TEST(WindowSmoke, SplashAppearsAndMainIsCreatedHidden) {
  const std::optional<fs::path> xvfb_run = on_path("xvfb-run");
  ASSERT_TRUE(xvfb_run) << "xvfb-run is not installed (package xvfb, installed by set-up)";
  QUILLORY_NEEDS_PROGRAM();
  const fs::path program = program_binary();

  TempDir home;
  WindowedProgram running(*xvfb_run, program, home);
  const std::set<std::string> expected = {
      "quillory: window splash created visible", "quillory: window main created hidden",
      "quillory: window splash shown", "quillory: page splash loaded", "quillory: page main loaded"};
  const std::set<std::string> seen = running.lines_until(expected, std::chrono::seconds(60));
  for (const std::string& line : expected) EXPECT_EQ(seen.count(line), 1u) << line;
  EXPECT_EQ(seen.count("quillory: window main shown"), 0u);
}

}  // namespace
}  // namespace quillory::testing
