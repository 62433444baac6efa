#include "tests/app/shell/gtk_display.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
    // Room for the main window at its own size, in true colour as a desktop has it.
    command += "xvfb-run -a -s '-screen 0 1600x1000x24' ";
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

std::optional<std::string> evaluate_script(WebKitWebView* view, const std::string& script) {
  struct Outcome {
    bool done = false;
    std::optional<std::string> text;
  };
  // Shared with the callback, which may still come after a timeout here.
  auto outcome = std::make_shared<Outcome>();
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Outcome>> out(static_cast<std::shared_ptr<Outcome>*>(data));
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        (*out)->done = true;
        if (value != nullptr) {
          char* text = jsc_value_to_string(value);
          (*out)->text = text;
          g_free(text);
          g_object_unref(value);
        }
      },
      new std::shared_ptr<Outcome>(outcome));
  if (!pump_until([&] { return outcome->done; })) return std::nullopt;
  return outcome->text;
}

}  // namespace quillory::testing
