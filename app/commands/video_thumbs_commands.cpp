/*
 * Lists the videos that still lack thumbnails and stores the ones the page made for an asset. Both
 * commands put their database and file work into a LibraryWork that library_work_run carries out
 * on the library. Storing first checks the payload in full, so a malformed one never reaches the
 * library.
 */
#include "app/commands/video_thumbs_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "app/commands/library_work.h"
#include "app/commands/video_thumb_payload.h"
#include "core/actions/video_thumbs.h"
#include "core/library/library.h"

namespace quillory {

asio::awaitable<CommandOutcome> library_assets_missing_video_thumbs(CommandCall call) {
  LibraryWork work = [](const Library& library) -> CommandOutcome {
    Result<std::vector<MissingVideoThumb>, LibraryError> videos = missing_video_thumbs_list(library);
    if (!videos) return make_unexpected(videos.error().message());
    return CommandAnswer(missing_video_thumbs_json(*videos));
  };
  // The awaitable is returned as it is, without a coroutine frame of its own; the work has no
  // captures that could dangle.
  return library_work_run(std::move(call), std::move(work));
}

QUILLORY_ASIO_FRAMES_BEGIN
asio::awaitable<CommandOutcome> library_asset_set_video_thumbs(CommandCall call) {
  // The items are read whole before anything else, as the other arguments are.
  Result<std::vector<VideoThumbPayload>, std::string> payload = video_thumb_payload_read(call.args.json("payload"));
  if (!payload) {
    co_return make_unexpected("invalid argument `payload` of command `" + std::string(call.spec->name) +
                              "`: " + payload.error());
  }
  // Payload, id and the command's name are all taken from the call before it is moved away below.
  const Uuid id = call.args.uuid("assetId");
  // Shared and const: the work owns the items together with this frame, and copying the work does
  // not copy the bytes.
  auto items = std::make_shared<const std::vector<VideoThumbPayload>>(std::move(*payload));
  LibraryWork work = [id, items](const Library& library) -> CommandOutcome {
    Result<std::vector<ThumbRecord>, LibraryError> records = video_thumbs_store(library, id, *items);
    if (!records) return make_unexpected(records.error().message());
    Json out = Json::array();
    for (const ThumbRecord& record : *records) out.push_back(thumb_record_json(record));
    return CommandAnswer(std::move(out));
  };
  CommandOutcome done = co_await library_work_run(std::move(call), std::move(work));
  co_return done;
}
QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
