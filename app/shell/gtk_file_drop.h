#pragma once
// Files dragged onto a window from another program: the page cannot learn their paths from the
// web view, so the window takes such drags itself and tells the main pages through the events
// "drag:enter", "drag:over", "drag:leave" and "drag:drop" {paths}. Drags that start in the page,
// and drags that carry no URI list, stay the web view's.
#include <gtk/gtk.h>

namespace quillory::shell {

// Called on the GTK main thread once the view exists.
void gtk_file_drop_attach(GtkWidget* view);

}  // namespace quillory::shell
