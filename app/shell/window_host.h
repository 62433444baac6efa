#pragma once
// What the program asks of its windows (the boot sequence shows and focuses "main", closes
// "splash" and reloads "main" on a retry). Every call may come from any thread; the GTK host
// carries it over to the GTK main thread. With --headless there are no windows to act on.
#include <memory>
#include <string>

#include "app/shell/invoked_call.h"

namespace quillory::shell {

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual void show(WindowLabel window) = 0;
  virtual void focus(WindowLabel window) = 0;
  virtual void close(WindowLabel window) = 0;
  virtual void reload(WindowLabel window) = 0;
};

// Without windows: with `print_events`, each request is printed on standard output
// ("quillory: window main show") so that scripted checks can follow the boot sequence.
class HeadlessWindowHost final : public WindowHost {
 public:
  explicit HeadlessWindowHost(bool print_events) : print_events_(print_events) {}
  void show(WindowLabel window) override { report(window, "show"); }
  void focus(WindowLabel window) override { report(window, "focus"); }
  void close(WindowLabel window) override { report(window, "close"); }
  void reload(WindowLabel window) override { report(window, "reload"); }

 private:
  void report(WindowLabel window, const char* action) const;
  bool print_events_;
};

// The program's windows: a silent headless host until start-up installs the real one.
WindowHost& window_host();
// Called once by start-up, before the server serves calls.
void window_host_install(std::unique_ptr<WindowHost> host);

// One line on standard output, flushed at once: "quillory: <text>".
void shell_print_line(const std::string& text);

}  // namespace quillory::shell
