#pragma once
// The people commands. Listing, reading and editing people and their faces, and writing the
// face crops that are missing, each on the current library taken once.
#include "app/dispatch/command_call.h"

namespace quillory {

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
