#pragma once
// The program's two windows as GTK 3 windows holding a WebKitGTK web view each, made from the
// shell configuration's records in order ("splash" shown at once, "main" hidden), each
// loading its page's start URL with that window's token; and the files dropped on them.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// Files dragged onto a window from another program: the page cannot learn their paths from the
// web view, so the window takes such drags itself and tells the main pages through the events
// "drag:enter", "drag:over", "drag:leave" and "drag:drop" {paths}. Drags that start in the page,
// and drags that carry no URI list, stay the web view's.
//
// The local paths named by a drag's URI list (RFC 2483): one URI a line, "#" lines comments. Only
// file URIs count, on no host or on localhost; percent escapes are decoded, and a URI whose
// escapes are broken or decode to a NUL is left out.
std::vector<std::string> paths_from_uri_list(std::string_view list);

}  // namespace quillory::shell
