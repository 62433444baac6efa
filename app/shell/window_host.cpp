#include "app/shell/window_host.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "app/shell/launch_tokens.h"

namespace quillory::shell {
namespace {

std::unique_ptr<WindowHost>& installed_host() {
  static std::unique_ptr<WindowHost> host = std::make_unique<HeadlessWindowHost>(false);
  return host;
}

}  // namespace

void HeadlessWindowHost::report(WindowLabel window, const char* action) const {
  if (print_events_) shell_print_line("window " + std::string(window_label_text(window)) + " " + action);
}

WindowHost& window_host() { return *installed_host(); }

void window_host_install(std::unique_ptr<WindowHost> host) { installed_host() = std::move(host); }

void shell_print_line(const std::string& text) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fputs(("quillory: " + text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace quillory::shell
