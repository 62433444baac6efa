#include "tests/app/shell/gtk_display.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace quillory::testing {
namespace {

constexpr const char* kDisplayChild = "QUILLORY_TEST_DISPLAY_CHILD";

TEST(GtkOnDisplay, TheDisplaySuitesPassOnTheOpenDisplayOrAVirtualOne) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string command = std::string(kDisplayChild) + "=1 ";
  if (std::getenv("DISPLAY") == nullptr) {
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null 2>&1"), 0)
        << "xvfb-run is not installed (package xvfb, installed by set-up)";
    command += "xvfb-run -a ";
  }
  command += "'" + self + "' --gtest_filter='*Child.*' --gtest_brief=1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace

bool display_ready() {
  static const bool ready = gtk_init_check(nullptr, nullptr) != FALSE;
  if (!ready && std::getenv(kDisplayChild) != nullptr) ADD_FAILURE() << "the child found no display";
  return ready;
}

bool pump_until(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (g_main_context_iteration(nullptr, FALSE) == FALSE) ::usleep(2000);
  }
  return true;
}

}  // namespace quillory::testing
