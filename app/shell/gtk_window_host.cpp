/*
 * Builds the GTK windows and their web views from the configuration, keeps the pages on the
 * program's own origin, and turns file drags from outside into page events. The state sits in one
 * GtkWindows shared by the host, the signal handlers and the queued jobs, so a late signal or job
 * still finds it after the host is gone. Requests such as show and close go through on_window,
 * which takes them to the GTK main thread. When a window dies, on_destroyed clears its pointers,
 * and that is what makes later requests do nothing.
 */
#include "app/shell/gtk_window_host.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/shell/launch_tokens.h"
#include "app/shell/shell_config.h"
#include "app/shell/shell_server.h"

namespace quillory::shell {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Gives nothing at all on the first bad escape, so no half-decoded path gets out. A decoded byte
// is not scanned again: "%2541" becomes "%41", not "A". A plus sign stays a plus sign.
std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape needs two characters after the percent sign. With "%4" the size is 2, so 0 + 2 >=
    // 2 ends it before text[i + 2] is read out of range.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char byte = static_cast<char>(high * 16 + low);
    if (byte == '\0') return std::nullopt;
    out += byte;
    i += 2;
  }
  return out;
}

// Lines of a URI list end in CR LF and the caller splits at LF only, so the CR is still on the
// line here. The result is a view into the caller's text.
std::string_view trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

std::optional<std::string> path_of(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    const char c = uri[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i]) return std::nullopt;
  }
  std::string_view rest = uri.substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  return percent_decoded(rest.substr(slash));
}

}  // namespace

std::vector<std::string> paths_from_uri_list(std::string_view list) {
  std::vector<std::string> paths;
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    const std::string_view line = trimmed(list.substr(0, end));
    // The list moves past this line before the skips below, so each turn makes progress. A last
    // line without a line feed empties it and ends the loop.
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (auto path = path_of(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

namespace {

constexpr const char* kUriList = "text/uri-list";

// A drag from another program that offers a URI list; a drag from the page itself has its view
// as source.
bool is_outside_file_drag(GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) != nullptr) return false;
  const GdkAtom wanted = gdk_atom_intern_static_string(kUriList);
  for (GList* target = gdk_drag_context_list_targets(context); target != nullptr; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == wanted) return true;
  }
  return false;
}

// Set while an outside drag is over the view, so that "enter" goes out once per visit.
constexpr const char* kInsideKey = "quillory-file-drag-inside";

// Returning FALSE leaves the drag to the web view, TRUE claims it. The mark on the view turns
// GTK's stream of motion signals into one "drag:enter" and then a "drag:over" for each motion.
gboolean on_motion(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!is_outside_file_drag(context)) return FALSE;
  if (g_object_get_data(G_OBJECT(view), kInsideKey) == nullptr) {
    g_object_set_data(G_OBJECT(view), kInsideKey, GINT_TO_POINTER(1));
    shell_event_emit("drag:enter", Json::object());
  }
  shell_event_emit("drag:over", Json::object());
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

// GTK also emits drag-leave just before drag-drop, so the page gets "drag:leave" ahead of
// "drag:drop", and the mark is cleared either way.
void on_leave(GtkWidget* view, GdkDragContext* context, guint, gpointer) {
  if (!is_outside_file_drag(context)) return;
  g_object_set_data(G_OBJECT(view), kInsideKey, nullptr);
  shell_event_emit("drag:leave", Json::object());
  // This signal has no return value to claim it with, so the emission is stopped to keep the web
  // view from handling the end of a drag whose motions it was not given.
  g_signal_stop_emission_by_name(view, "drag-leave");
}

gboolean on_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!is_outside_file_drag(context)) return FALSE;
  // Only asks for the data: it arrives through drag-data-received, and on_data then ends the drag
  // with gtk_drag_finish.
  gtk_drag_get_data(view, context, gdk_atom_intern_static_string(kUriList), time);
  return TRUE;
}

void on_data(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
             gpointer) {
  if (!is_outside_file_drag(context)) return;
  g_signal_stop_emission_by_name(view, "drag-data-received");
  const guchar* bytes = gtk_selection_data_get_data(data);
  const gint length = gtk_selection_data_get_length(data);
  Json paths = Json::array();
  if (bytes != nullptr && length > 0) {
    for (auto& path : paths_from_uri_list(std::string(reinterpret_cast<const char*>(bytes), length))) {
      paths.push_back(std::move(path));
    }
  }
  // Comes before the paths are moved into the event, because success is read from them: a drop
  // without a usable local path is reported to the source as failed, though the event still goes
  // out with an empty list. FALSE tells the source not to delete its files.
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  shell_event_emit("drag:drop", Json{{"paths", std::move(paths)}});
}

// Called on the GTK main thread once the view exists.
void gtk_file_drop_attach(GtkWidget* view) {
  g_signal_connect(view, "drag-motion", G_CALLBACK(&on_motion), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(&on_leave), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(&on_drop), nullptr);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(&on_data), nullptr);
}

}  // namespace

namespace {

struct HostedWindow {
  WindowLabel label = WindowLabel::Main;
  GtkWidget* window = nullptr;  // null once destroyed
  WebKitWebView* view = nullptr;
};

}  // namespace

// Touched on the GTK main thread only.
struct GtkWindows {
  std::array<HostedWindow, 2> windows;
  bool print_events = false;
  void (*on_main_closed)() = nullptr;
  std::string origin;  // "http://127.0.0.1:<port>"

  HostedWindow& of(WindowLabel label) { return windows[label == WindowLabel::Splash ? 0 : 1]; }
};

namespace {

void print_event(const GtkWindows& all, const std::string& text) {
  if (all.print_events) shell_print_line(text);
}

std::string label_of(const HostedWindow& entry) { return std::string(window_label_text(entry.label)); }

// One is allocated for each connected signal and freed by drop_context when GLib drops the
// closure. Its shared_ptr keeps GtkWindows alive while the handler is connected.
struct SignalContext {
  std::shared_ptr<GtkWindows> all;
  WindowLabel label;
};

void drop_context(gpointer data, GClosure*) { delete static_cast<SignalContext*>(data); }

template <class Callback>
void connect(gpointer instance, const char* signal, Callback callback, const std::shared_ptr<GtkWindows>& all,
             WindowLabel label) {
  g_signal_connect_data(instance, signal, G_CALLBACK(callback), new SignalContext{all, label}, &drop_context,
                        GConnectFlags{});
}

gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer data) {
  const auto* context = static_cast<SignalContext*>(data);
  print_event(*context->all, "window " + label_of(context->all->of(context->label)) + " shown");
  return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  const auto* context = static_cast<SignalContext*>(data);
  if (event == WEBKIT_LOAD_FINISHED) {
    print_event(*context->all, "page " + label_of(context->all->of(context->label)) + " loaded");
  }
}

// The pages stay the program's own: a file dropped onto a window or a link elsewhere must not
// replace the interface, and no page opens windows of its own.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  // A response decision is another type than a navigation decision, so it must leave before the
  // cast below; FALSE gives it WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  const auto* context = static_cast<SignalContext*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The slash closes the port number: without it an origin on port 4100 would also match one on
  // port 41001.
  const std::string own = context->all->origin + "/";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || uri.compare(0, own.size(), own) != 0) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

void on_destroyed(GtkWidget*, gpointer data) {
  const auto* context = static_cast<SignalContext*>(data);
  HostedWindow& entry = context->all->of(context->label);
  // Cleared before the callback runs, so on_main_closed and any job still queued see the window as
  // gone. The label stays, since the line printed below uses it.
  entry.window = nullptr;
  entry.view = nullptr;
  print_event(*context->all, "window " + label_of(entry) + " closed");
  if (context->label == WindowLabel::Main && context->all->on_main_closed != nullptr) context->all->on_main_closed();
}

void make_window(const std::shared_ptr<GtkWindows>& all, WebKitWebContext* web_context, const WindowRecord& record,
                 WindowLabel label, const std::string& url) {
  HostedWindow& entry = all->of(label);
  entry.label = label;
  entry.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(entry.window);
  gtk_window_set_title(window, std::string(record.title).c_str());
  gtk_window_set_default_size(window, record.inner_size.width, record.inner_size.height);
  gtk_window_set_decorated(window, record.decorations ? TRUE : FALSE);
  gtk_window_set_resizable(window, record.resizable ? TRUE : FALSE);
  gtk_window_set_deletable(window, record.closable ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(window, record.shown_in_taskbar ? FALSE : TRUE);
  gtk_window_set_focus_on_map(window, record.focus_when_shown ? TRUE : FALSE);
  if (record.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (record.transparent) {
    // Transparency needs a visual with an alpha channel, set before the window is realized. Where
    // the screen has none, the window is still made with the default visual.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(entry.window))) {
      gtk_widget_set_visual(entry.window, visual);
    }
    gtk_widget_set_app_paintable(entry.window, TRUE);
  }

  entry.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, nullptr));
  GtkWidget* view = GTK_WIDGET(entry.view);
  if (record.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(entry.view, &clear);
  }
  // The inner size the page gets at least: the fixed size of a window that cannot be resized.
  const InnerSize minimum = record.min_inner_size.value_or(record.resizable ? InnerSize{1, 1} : record.inner_size);
  // GTK sizes a non-resizable window by what its content requests, not by the default size, so the
  // view must ask for the full size. A fixed 480 by 300 record without a minimum requests 480 by
  // 300; a resizable one requests 1 by 1 and can shrink freely.
  gtk_widget_set_size_request(view, minimum.width, minimum.height);
  gtk_container_add(GTK_CONTAINER(entry.window), view);

  // Connected before the load starts and the window is shown, so that the first map, load and
  // policy signals are not missed.
  connect(entry.window, "map-event", &on_mapped, all, label);
  connect(entry.window, "destroy", &on_destroyed, all, label);
  connect(entry.view, "load-changed", &on_load_changed, all, label);
  connect(entry.view, "decide-policy", &on_decide_policy, all, label);
  if (record.file_drop && label == WindowLabel::Main) gtk_file_drop_attach(view);
  webkit_web_view_load_uri(entry.view, url.c_str());

  // The view is shown even in a hidden window, because a later show() shows the window alone and
  // not its child.
  gtk_widget_show(view);
  if (record.visible_at_creation) gtk_widget_show(entry.window);
  print_event(*all, "window " + std::string(record.label) + " created " +
                        (gtk_widget_get_visible(entry.window) ? "visible" : "hidden"));
}

// Runs `action` on the GTK main thread with the window, if it still exists.
void on_window(const std::shared_ptr<GtkWindows>& all, WindowLabel label, std::function<void(HostedWindow&)> action) {
  struct Job {
    std::shared_ptr<GtkWindows> all;
    WindowLabel label;
    std::function<void(HostedWindow&)> action;
  };
  // Runs at once when called on the thread that owns the main context, and otherwise queues the
  // job for the main loop, so a caller on another thread may return before the effect is visible.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        HostedWindow& entry = job->all->of(job->label);
        // Checked when the job runs and not when it is queued, as the window may be destroyed in
        // between.
        if (entry.window != nullptr) job->action(entry);
        return G_SOURCE_REMOVE;
      },
      new Job{all, label, std::move(action)}, [](gpointer data) { delete static_cast<Job*>(data); });
}

}  // namespace

GtkWindowHost::GtkWindowHost(const ShellServer& server, bool print_events, void (*on_main_closed)())
    : windows_(std::make_shared<GtkWindows>()) {
  windows_->print_events = print_events;
  windows_->on_main_closed = on_main_closed;
  // Set before any window is made, because on_decide_policy checks a page's first navigation
  // against it.
  windows_->origin = "http://127.0.0.1:" + std::to_string(server.port());
  // Ephemeral: the session cookie stays in memory and dies with the process.
  WebKitWebContext* web_context = webkit_web_context_new_ephemeral();
  for (const WindowRecord& record : shell_configuration().windows) {
    const std::optional<WindowLabel> label = window_label_parse(record.label);
    if (label) make_window(windows_, web_context, record, *label, server.page_url(*label));
  }
  // Each view holds its own reference, so the context lives on with the views.
  g_object_unref(web_context);
}

GtkWindowHost::~GtkWindowHost() = default;

void GtkWindowHost::show(WindowLabel window) {
  on_window(windows_, window, [](HostedWindow& entry) { gtk_widget_show(entry.window); });
}

void GtkWindowHost::focus(WindowLabel window) {
  on_window(windows_, window, [](HostedWindow& entry) { gtk_window_present(GTK_WINDOW(entry.window)); });
}

void GtkWindowHost::close(WindowLabel window) {
  // The destroy signal is emitted during this call and on_destroyed clears the entry, so nothing
  // may use entry.window after it.
  on_window(windows_, window, [](HostedWindow& entry) { gtk_widget_destroy(entry.window); });
}

void GtkWindowHost::reload(WindowLabel window) {
  on_window(windows_, window, [](HostedWindow& entry) { webkit_web_view_reload(entry.view); });
}

GtkWindow* GtkWindowHost::gtk_window(WindowLabel window) const {
  GtkWidget* widget = windows_->of(window).window;
  return widget == nullptr ? nullptr : GTK_WINDOW(widget);
}

WebKitWebView* GtkWindowHost::web_view(WindowLabel window) const { return windows_->of(window).view; }

}  // namespace quillory::shell
