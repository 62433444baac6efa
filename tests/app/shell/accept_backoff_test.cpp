// The server when the process has no file descriptors left: it waits instead of spinning, says
// so once, and accepts again as soon as descriptors are free.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/app/shell/shell_test_support.h"
#include "tests/support/captured_log.h"

namespace quillory::testing {
namespace {

std::chrono::microseconds process_cpu_time() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TEST(AcceptBackoff, RunningOutOfDescriptorsNeitherSpinsNorLosesTheNextPage) {
  CapturedLog::instance().take();
  ServerFixture fixture{[](shell::InvokedCall) { return false; }};
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(client, 0);
  rlimit limits{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limits), 0);
  const rlimit none{0, limits.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  // The connection waits in the backlog, where every accept fails for want of a descriptor.
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(fixture.port());
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int connected = ::connect(client, reinterpret_cast<const sockaddr*>(&server), sizeof server);
  const auto cpu_before = process_cpu_time();
  const auto waited = std::chrono::milliseconds(600);
  std::this_thread::sleep_for(waited);
  const auto cpu_used = process_cpu_time() - cpu_before;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limits), 0);
  ASSERT_EQ(connected, 0);
  EXPECT_LT(cpu_used, waited / 4) << "the accept loop spins while descriptors are out";

  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(fixture.port()) + "\r\n\r\n";
  ASSERT_EQ(::write(client, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  char answer[12] = {};
  ASSERT_EQ(::read(client, answer, sizeof answer), static_cast<ssize_t>(sizeof answer));
  EXPECT_EQ(std::string(answer, sizeof answer), "HTTP/1.1 403");
  ::close(client);
  // The accept loop says it recovered after handing the connection over, so the page's answer
  // can come first on a busy machine.
  std::vector<std::string> lines;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (CapturedLog::count(lines, "the program's server accepts connections again") == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    for (std::string& line : CapturedLog::instance().take()) lines.push_back(std::move(line));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(CapturedLog::count(lines, "the program's server cannot accept connections for now"), 1u);
  EXPECT_EQ(CapturedLog::count(lines, "the program's server accepts connections again"), 1u);
}

}  // namespace
}  // namespace quillory::testing
