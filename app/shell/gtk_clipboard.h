#pragma once
// The desktop's clipboard (the CLIPBOARD selection of the default display) through GTK.
#include "app/shell/clipboard.h"

namespace quillory::shell {

class GtkSystemClipboard final : public Clipboard {
 public:
  // On the GTK main thread, after gtk_init; so is every call.
  Status<std::string> write_text(const std::string& text) override;
  Status<std::string> write_image(std::span<const std::uint8_t> rgba, int width, int height) override;
};

}  // namespace quillory::shell
