#pragma once
// The program's two windows as GTK 3 windows holding a WebKitGTK web view each, made from the
// shell configuration's records in order ("splash" shown at once, "main" hidden), each
// loading its page's start URL with that window's token.
#include <memory>

#include "app/shell/shell_server.h"
#include "app/shell/window_host.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace quillory::shell {

struct GtkWindows;

class GtkWindowHost final : public WindowHost {
 public:
  // On the GTK main thread, after gtk_init. `on_main_closed` runs when the user closes "main".
  // With `print_events`, what happens to the windows is printed on standard output
  // ("quillory: window splash created visible", "... shown", "quillory: page main loaded").
  GtkWindowHost(const ShellServer& server, bool print_events, void (*on_main_closed)());
  ~GtkWindowHost() override;

  void show(WindowLabel window) override;
  void focus(WindowLabel window) override;
  void close(WindowLabel window) override;
  void reload(WindowLabel window) override;

  // The window and its web view while the window exists, else null. On the GTK main thread.
  GtkWindow* gtk_window(WindowLabel window) const;
  WebKitWebView* web_view(WindowLabel window) const;

 private:
  std::shared_ptr<GtkWindows> windows_;
};

}  // namespace quillory::shell
