#pragma once
// The real program, started headless in the test's environment, as the pages reach it: its main
// page's port and token are read from what it prints.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_binary.h"

extern char** environ;

namespace quillory::testing {


// One headless run of the program, in the given environment ("NAME=value" entries; the test's
// own when empty); it is ended with SIGTERM (an ordinary exit) when dropped.
class HeadlessProgram {
 public:
  explicit HeadlessProgram(std::vector<std::string> env = {}) : env_(std::move(env)) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = program_binary().native();
    std::string headless = "--headless";
    std::vector<char*> argv = {program.data(), headless.data(), nullptr};
    std::vector<char*> envp;
    for (std::string& entry : env_) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char** use_env = env_.empty() ? environ : envp.data();
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), use_env) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }
  ~HeadlessProgram() {
    end(SIGTERM);
    if (out_ >= 0) ::close(out_);
  }
  HeadlessProgram(const HeadlessProgram&) = delete;
  HeadlessProgram& operator=(const HeadlessProgram&) = delete;

  // Sends the signal (SIGKILL: the program gets no say) and waits for the program to be gone.
  void end(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // The main page's port and token from "quillory: page main http://127.0.0.1:<port>/?token=<t>".
  bool read_main_page(std::uint16_t& port, std::string& token) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::size_t at = text.find("quillory: page main http://127.0.0.1:");
      if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
        const std::string line = text.substr(at, text.find('\n', at) - at);
        const std::size_t port_at = line.find("127.0.0.1:") + 10;
        port = static_cast<std::uint16_t>(std::stoi(line.substr(port_at)));
        token = line.substr(line.find("token=") + 6);
        return true;
      }
      pollfd ready{out_, POLLIN, 0};
      if (::poll(&ready, 1, 200) <= 0) continue;
      char buffer[1024];
      const ssize_t got = ::read(out_, buffer, sizeof buffer);
      if (got <= 0) return false;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return false;
  }

 private:
  std::vector<std::string> env_;
  pid_t pid_ = -1;
  int out_ = -1;
};

}  // namespace quillory::testing
