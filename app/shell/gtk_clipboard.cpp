/*
 * Writes text and images to the desktop's clipboard through GTK. Each call looks the clipboard up
 * afresh and returns an error text when there is no default display.
 */
#include "app/shell/gtk_clipboard.h"

#include <gtk/gtk.h>

namespace quillory::shell {
namespace {

::GtkClipboard* system_clipboard() {
  GdkDisplay* display = gdk_display_get_default();
  return display == nullptr ? nullptr : gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
}

constexpr std::string_view kNoClipboard = "no display with a clipboard is open";

}  // namespace

Status<std::string> GtkSystemClipboard::write_text(const std::string& text) {
  ::GtkClipboard* board = system_clipboard();
  if (board == nullptr) return tl::unexpected(std::string(kNoClipboard));
  gtk_clipboard_set_text(board, text.data(), static_cast<gint>(text.size()));
  return {};
}

Status<std::string> GtkSystemClipboard::write_image(std::span<const std::uint8_t> rgba, int width, int height) {
  // Checked before any GTK call, because the pixbuf below takes its dimensions on trust from width
  // and height.
  if (std::optional<std::string> fault = clipboard_image_fault(rgba, width, height)) return tl::unexpected(*fault);
  ::GtkClipboard* board = system_clipboard();
  if (board == nullptr) return tl::unexpected(std::string(kNoClipboard));
  // The clipboard keeps its own reference to the pixbuf, which owns a copy of the pixels.
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  // The last argument is the bytes from one row to the next: a width of 3 gives 12, with no
  // padding.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4);
  g_bytes_unref(bytes);
  if (pixbuf == nullptr) return tl::unexpected(std::string("the clipboard could not take an image of that size"));
  gtk_clipboard_set_image(board, pixbuf);
  g_object_unref(pixbuf);
  return {};
}

}  // namespace quillory::shell
