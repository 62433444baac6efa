/*
 * Takes over drags of files from other programs and reports them to the page as shell events. Each
 * handler first asks is_outside_file_drag and leaves other drags to the web view. During a visit
 * on_motion announces the drag and accepts it; on a drop, on_drop requests the URI list, and
 * on_data receives it, ends the drag and sends the paths.
 */
#include "app/shell/gtk_file_drop.h"

#include <string>

#include "app/shell/shell_events.h"
#include "app/shell/uri_list.h"

namespace quillory::shell {
namespace {

constexpr const char* kUriList = "text/uri-list";

// A drag from another program that offers a URI list; a drag from the page itself has its view
// as source.
bool is_outside_file_drag(GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) != nullptr) return false;
  const GdkAtom wanted = gdk_atom_intern_static_string(kUriList);
  for (GList* target = gdk_drag_context_list_targets(context); target != nullptr; target = target->next) {
    // Atoms are interned, so equal names give the same pointer.
    if (GDK_POINTER_TO_ATOM(target->data) == wanted) return true;
  }
  return false;
}

// Set while an outside drag is over the view, so that "enter" goes out once per visit.
constexpr const char* kInsideKey = "quillory-file-drag-inside";

gboolean on_motion(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!is_outside_file_drag(context)) return FALSE;
  if (g_object_get_data(G_OBJECT(view), kInsideKey) == nullptr) {
    g_object_set_data(G_OBJECT(view), kInsideKey, GINT_TO_POINTER(1));
    shell_event_emit("drag:enter", Json::object());
  }
  shell_event_emit("drag:over", Json::object());
  // The source learns from this that a copy would be accepted here. Returning TRUE then keeps the
  // view's own handler from running.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

// GTK also sends drag-leave just before a drop, so the page sees "drag:leave" ahead of
// "drag:drop", and the mark is already cleared for the next visit.
void on_leave(GtkWidget* view, GdkDragContext* context, guint, gpointer) {
  if (!is_outside_file_drag(context)) return;
  g_object_set_data(G_OBJECT(view), kInsideKey, nullptr);
  shell_event_emit("drag:leave", Json::object());
  // This signal has no return value to claim it with, so the emission is stopped by name to keep
  // it from the web view.
  g_signal_stop_emission_by_name(view, "drag-leave");
}

gboolean on_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!is_outside_file_drag(context)) return FALSE;
  // Only asks for the data; it arrives later in on_data.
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
  // Must come before the paths are moved into the event. Success is reported only if a path was
  // read, and FALSE tells the source not to delete its files. The event goes out even with an
  // empty list.
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  shell_event_emit("drag:drop", Json{{"paths", std::move(paths)}});
}

}  // namespace

void gtk_file_drop_attach(GtkWidget* view) {
  g_signal_connect(view, "drag-motion", G_CALLBACK(&on_motion), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(&on_leave), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(&on_drop), nullptr);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(&on_data), nullptr);
}

}  // namespace quillory::shell
