#pragma once
// The actions on assets outside the catalogue: copying a photo to the clipboard, showing an
// original in the file manager, exporting copies into a folder; and writing text to the clipboard.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> library_asset_copy_image(CommandCall call);
asio::awaitable<CommandOutcome> library_asset_reveal(CommandCall call);
asio::awaitable<CommandOutcome> library_asset_export(CommandCall call);
asio::awaitable<CommandOutcome> clipboard_write_text(CommandCall call);

}  // namespace quillory
