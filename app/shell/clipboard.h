#pragma once
// The system clipboard: text, and images as 8-bit RGBA pixels. Every call is made on the main
// thread (callers on other threads post there and wait for the outcome); a refusal comes back
// as the clipboard's error text.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/compute/asio.h"

namespace quillory::shell {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual Status<std::string> write_text(const std::string& text) = 0;
  // `rgba` holds width * height * 4 bytes, rows top to bottom, without padding.
  virtual Status<std::string> write_image(std::span<const std::uint8_t> rgba, int width, int height) = 0;
};

// The error text when `rgba` cannot be an image of that size, else nothing.
std::optional<std::string> clipboard_image_fault(std::span<const std::uint8_t> rgba, int width, int height);

// Without a display: the last text and image are kept in memory, where tests and scripted
// checks can read them back. Calls may come from any thread.
class HeadlessClipboard final : public Clipboard {
 public:
  struct Image {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
  };

  Status<std::string> write_text(const std::string& text) override;
  Status<std::string> write_image(std::span<const std::uint8_t> rgba, int width, int height) override;

  std::optional<std::string> last_text() const;
  std::optional<Image> last_image() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> text_;  // guarded by mutex_
  std::optional<Image> image_;       // guarded by mutex_
};

// The process's clipboard: a headless one until start-up installs the real one.
Clipboard& clipboard();
// Called once by start-up, before the server serves calls.
void clipboard_install(std::unique_ptr<Clipboard> installed);

// The desktop's clipboard (the CLIPBOARD selection of the default display) through GTK.
class GtkSystemClipboard final : public Clipboard {
 public:
  // On the GTK main thread, after gtk_init; so is every call.
  Status<std::string> write_text(const std::string& text) override;
  Status<std::string> write_image(std::span<const std::uint8_t> rgba, int width, int height) override;
};

// Writing to the process's clipboard from a command, which is served on the main thread: the
// command awaits the outcome without holding a runtime worker.
using ClipboardWrite = std::function<Status<std::string>(Clipboard&)>;

// "receiving on a closed channel" when the main thread dropped the job.
asio::awaitable<Status<std::string>> clipboard_write_on_main(ClipboardWrite write);

}  // namespace quillory::shell
