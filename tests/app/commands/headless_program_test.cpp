// The real program, started headless on an empty home folder, driven as its pages drive it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "tests/app/commands/page_calls.h"
#include "tests/app/library_install/library_fixture.h"

extern char** environ;

namespace quillory {
namespace {

const std::filesystem::path kProgram = std::filesystem::path(QUILLORY_BUILD_DIR) / "quillory";

// One headless run of the program; it is ended with SIGTERM (an ordinary exit) when dropped.
class HeadlessProgram {
 public:
  HeadlessProgram() {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = kProgram.native();
    std::string headless = "--headless";
    std::vector<char*> argv = {program.data(), headless.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }
  ~HeadlessProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) ::close(out_);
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
  pid_t pid_ = -1;
  int out_ = -1;
};

TEST(HeadlessProgram, AnEmptyHomeBootsCreatesALibraryAndTheNextStartOpensIt) {
  if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "the program is not part of this build";
  testing::TestComputer computer;
  const std::filesystem::path library = computer.dir / "home" / "Quillory Library";
  std::string uuid;
  {
    HeadlessProgram program;
    std::uint16_t port = 0;
    std::string token;
    ASSERT_TRUE(program.read_main_page(port, token));
    testing::PageCalls page(port, token);
    EXPECT_EQ(page.ok("boot_watch", R"({"onEvent":{"channel":1}})"_json), Json(nullptr));
    ASSERT_EQ(page.messages.size(), 1u);
    EXPECT_EQ(page.messages[0]["message"]["outcome"], "in_progress");
    page.ok("boot_report", R"({"step":"starting","report":{"kind":"done"}})"_json);
    EXPECT_EQ(page.ok("library_status"), (Json{{"kind", "no_library_configured"}, {"default_location", library.native()}}));
    EXPECT_EQ(page.messages.back()["message"]["outcome"], "ready");
    const Json created = page.ok("library_create", R"({"path":null})"_json);
    ASSERT_EQ(created["kind"], "ready") << created;
    uuid = created["stats"]["library_uuid"].get<std::string>();
    EXPECT_EQ(page.ok("boot_handover"), Json(nullptr));
    EXPECT_EQ(page.messages.back()["message"]["outcome"], "handed_over");
  }
  {
    HeadlessProgram program;
    std::uint16_t port = 0;
    std::string token;
    ASSERT_TRUE(program.read_main_page(port, token));
    testing::PageCalls page(port, token);
    page.ok("boot_watch", R"({"onEvent":{"channel":1}})"_json);
    page.ok("boot_report", R"({"step":"starting","report":{"kind":"done"}})"_json);
    const Json status = page.ok("library_status");
    ASSERT_EQ(status["kind"], "ready") << status;
    EXPECT_EQ(status["stats"]["library_uuid"], uuid);
    EXPECT_EQ(status["root"], library.native());
    page.ok("boot_report", R"({"step":"load_library_data","report":{"kind":"done"}})"_json);
    EXPECT_EQ(page.messages.back()["message"]["outcome"], "ready");
  }
}

}  // namespace
}  // namespace quillory
