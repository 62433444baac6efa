#pragma once
// The people group of the interface: the face pass and what it found, and people as the user
// sees them (listing, reading and editing people and their faces, writing missing face crops).
#include "app/dispatch/command_call.h"

namespace quillory {

// The face pass: its status, its models, its runs and what waits for it; who appears with whom.
CommandOutcome people_processing_status(const CommandCall& call);
asio::awaitable<CommandOutcome> people_pipeline_info(CommandCall call);
asio::awaitable<CommandOutcome> people_scan_run(CommandCall call);
asio::awaitable<CommandOutcome> people_rescan(CommandCall call);
asio::awaitable<CommandOutcome> people_rescan_full(CommandCall call);
asio::awaitable<CommandOutcome> people_pending_count(CommandCall call);
asio::awaitable<CommandOutcome> people_ties(CommandCall call);

// People and their faces, each on the current library taken once.
asio::awaitable<CommandOutcome> people_list(CommandCall call);
asio::awaitable<CommandOutcome> people_get(CommandCall call);
asio::awaitable<CommandOutcome> people_faces(CommandCall call);
asio::awaitable<CommandOutcome> people_rename(CommandCall call);
asio::awaitable<CommandOutcome> people_set_cover(CommandCall call);
asio::awaitable<CommandOutcome> people_hide(CommandCall call);
asio::awaitable<CommandOutcome> people_delete(CommandCall call);
asio::awaitable<CommandOutcome> people_merge(CommandCall call);
asio::awaitable<CommandOutcome> people_reassign_faces(CommandCall call);
asio::awaitable<CommandOutcome> people_create_from_faces(CommandCall call);
asio::awaitable<CommandOutcome> people_face_crops_backfill(CommandCall call);

}  // namespace quillory
