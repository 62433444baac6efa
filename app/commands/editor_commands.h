#pragma once
// The photo editor's commands: the asset's edit stack (read, replace, clear), the preview's
// source pixels, saving an edited copy, and Select Subject (model, masks, cut-outs).
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> editor_get_stack(CommandCall call);
asio::awaitable<CommandOutcome> editor_set_stack(CommandCall call);
asio::awaitable<CommandOutcome> editor_revert(CommandCall call);
// Raw bytes: width and height (u32 little-endian), then the upright RGBA pixels.
asio::awaitable<CommandOutcome> editor_source_rgba(CommandCall call);
// {dest, asset_id}, or null when cancelled; progress {stage} on onProgress.
asio::awaitable<CommandOutcome> editor_save_copy(CommandCall call);

asio::awaitable<CommandOutcome> subject_models_status(CommandCall call);
asio::awaitable<CommandOutcome> subject_models_download(CommandCall call);
asio::awaitable<CommandOutcome> subject_detect(CommandCall call);
// Raw bytes: width and height (u32 little-endian), then one mask byte per pixel.
asio::awaitable<CommandOutcome> subject_mask(CommandCall call);
asio::awaitable<CommandOutcome> subject_cutout_copy(CommandCall call);
asio::awaitable<CommandOutcome> subject_cutout_export(CommandCall call);

}  // namespace quillory
