/*
 * Writes text and images to whichever clipboard is installed: one that keeps the last values in
 * memory, or the desktop's through GTK. Both check images with the same function, so they refuse
 * the same input. clipboard_write_on_main is the way in from coroutines: it posts the write to the
 * main thread and waits for its outcome on a one-shot channel.
 */
#include "app/shell/clipboard.h"

#include <gtk/gtk.h>

#include <limits>

#include "app/shell/main_thread.h"
#include "core/compute/oneshot.h"

namespace quillory::shell {
namespace {

std::unique_ptr<Clipboard>& installed_clipboard() {
  // Starts with the in-memory clipboard, so clipboard() has an object to return before anything is
  // installed.
  static std::unique_ptr<Clipboard> installed = std::make_unique<HeadlessClipboard>();
  return installed;
}

}  // namespace

std::optional<std::string> clipboard_image_fault(std::span<const std::uint8_t> rgba, int width, int height) {
  if (width <= 0 || height <= 0) return "an image for the clipboard needs a width and a height above zero";
  // The row stride is an int for the system clipboard.
  if (width > std::numeric_limits<int>::max() / 4) return "the image is too wide for the clipboard";
  // Widened before multiplying, as the product can exceed an int. A 2x3 image needs 24 bytes. With
  // the width limit above, the largest product still fits 64 bits.
  const auto expected = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
  if (rgba.size() != expected) {
    return "the image has " + std::to_string(rgba.size()) + " bytes of pixels where " + std::to_string(width) + "x" +
           std::to_string(height) + " RGBA needs " + std::to_string(expected);
  }
  return std::nullopt;
}

Status<std::string> HeadlessClipboard::write_text(const std::string& text) {
  std::lock_guard lock(mutex_);
  text_ = text;
  return {};
}

Status<std::string> HeadlessClipboard::write_image(std::span<const std::uint8_t> rgba, int width, int height) {
  // Checked before the lock, so a refused image leaves the previous one in place.
  if (std::optional<std::string> fault = clipboard_image_fault(rgba, width, height)) return tl::unexpected(*fault);
  std::lock_guard lock(mutex_);
  image_ = Image{{rgba.begin(), rgba.end()}, width, height};
  return {};
}

std::optional<std::string> HeadlessClipboard::last_text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

std::optional<HeadlessClipboard::Image> HeadlessClipboard::last_image() const {
  std::lock_guard lock(mutex_);
  return image_;
}

// The reference is valid until the next clipboard_install, which destroys the object it refers to.
Clipboard& clipboard() { return *installed_clipboard(); }

void clipboard_install(std::unique_ptr<Clipboard> installed) { installed_clipboard() = std::move(installed); }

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
  // The length is passed explicitly, so GTK doesn't look for a terminating NUL.
  gtk_clipboard_set_text(board, text.data(), static_cast<gint>(text.size()));
  return {};
}

Status<std::string> GtkSystemClipboard::write_image(std::span<const std::uint8_t> rgba, int width, int height) {
  if (std::optional<std::string> fault = clipboard_image_fault(rgba, width, height)) return tl::unexpected(*fault);
  ::GtkClipboard* board = system_clipboard();
  if (board == nullptr) return tl::unexpected(std::string(kNoClipboard));
  // The clipboard keeps its own reference to the pixbuf, which owns a copy of the pixels.
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  // Eight bits per sample with alpha, rows packed without padding; the width check above keeps the
  // stride within an int.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4);
  // The pixbuf holds its own reference to the bytes by now, so this one can be dropped.
  g_bytes_unref(bytes);
  if (pixbuf == nullptr) return tl::unexpected(std::string("the clipboard could not take an image of that size"));
  gtk_clipboard_set_image(board, pixbuf);
  g_object_unref(pixbuf);
  return {};
}

// GTK is to be used from the main thread, so `write` runs there, and the installed clipboard is
// looked up when the posted job runs.
asio::awaitable<Status<std::string>> clipboard_write_on_main(ClipboardWrite write) {
  auto [sender, receiver] = oneshot_channel<Status<std::string>>();
  post_to_serving_main_thread([write = std::move(write), sender = std::move(sender)]() mutable {
    sender.send(write(clipboard()));
  });
  Result<Status<std::string>, ChannelClosed> outcome = co_await receiver.receive();
  // Reached when the sender is gone without having sent, as when the posted job is dropped unrun;
  // the caller gets an error instead of waiting forever.
  if (!outcome) co_return make_unexpected(std::string("receiving on a closed channel"));
  co_return std::move(*outcome);
}

}  // namespace quillory::shell
