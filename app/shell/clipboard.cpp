#include "app/shell/clipboard.h"

#include <limits>

namespace quillory::shell {
namespace {

std::unique_ptr<Clipboard>& installed_clipboard() {
  static std::unique_ptr<Clipboard> installed = std::make_unique<HeadlessClipboard>();
  return installed;
}

}  // namespace

std::optional<std::string> clipboard_image_fault(std::span<const std::uint8_t> rgba, int width, int height) {
  if (width <= 0 || height <= 0) return "an image for the clipboard needs a width and a height above zero";
  // The row stride is an int for the system clipboard.
  if (width > std::numeric_limits<int>::max() / 4) return "the image is too wide for the clipboard";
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

Clipboard& clipboard() { return *installed_clipboard(); }

void clipboard_install(std::unique_ptr<Clipboard> installed) { installed_clipboard() = std::move(installed); }

}  // namespace quillory::shell
