/*
 * Serves video playback and takes in thumbnails that the page made for videos. Playback reads the
 * asset's row off the event loop, finds ffmpeg and hands a ProxyRequest to the shared
 * VideoProxyBuilds, which playback cancel addresses by the same asset id. The thumbnail commands
 * wrap their work in a LibraryWork and pass it to library_work_run. The payload is checked item by
 * item and field by field before any of it is stored, and the first fault ends the reading with a
 * message that tells where it is.
 */
#include "app/commands/video_commands.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/library_work.h"
#include "app/state/library_state.h"
#include "core/actions/video_thumbs.h"
#include "core/compute/asio.h"
#include "core/compute/compute_pools.h"
#include "core/compute/task.h"
#include "core/library/library.h"
#include "core/video/ffmpeg_run.h"
#include "core/video/proxy_builds.h"
#include "core/video/video_asset.h"

namespace quillory {

namespace {

// The returned pointer is borrowed from the call's states, so callers use it only while they hold
// the call.
Result<VideoProxyBuilds*, std::string> proxy_builds(const CommandCall& call) {
  if (!call.states.builds) return make_unexpected(std::string("the playback proxy builds are not registered"));
  return call.states.builds.get();
}

}  // namespace

asio::awaitable<CommandOutcome> library_video_playback_path(CommandCall call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) co_return make_unexpected(state.error());
  Result<VideoProxyBuilds*, std::string> builds = proxy_builds(call);
  if (!builds) co_return make_unexpected(builds.error());
  Result<std::shared_ptr<Library>, std::string> library = current_library_required(**state);
  if (!library) co_return make_unexpected(library.error());

  const Uuid id = call.args.uuid("id");
  // The lambda gets its own shared pointer, which keeps the library open while the blocking read
  // uses its pool and root.
  std::shared_ptr<Library> open = *library;
  auto read_row = [open, id] { return video_asset_row(open->pool, open->root, id); };
  // The result has three layers, peeled in order below: whether the task ran, whether the read
  // succeeded, and whether the asset has a row. Each layer must be checked before the next is
  // dereferenced.
  TaskResult<Result<std::optional<VideoAssetRow>, std::string>> row = co_await run_blocking(std::move(read_row));
  if (!row) co_return make_unexpected(row.error().text());
  if (!*row) co_return make_unexpected(std::move(row->error()));
  if (!**row) co_return make_unexpected("asset " + id.to_string() + " not found");
  std::optional<std::filesystem::path> ffmpeg = ffmpeg_locate();
  if (!ffmpeg) {
    co_return make_unexpected(std::string("no ffmpeg binary found; playback of this video format needs ffmpeg installed"));
  }
  // This refers into `row`, which lives in the coroutine's frame and so outlasts the wait for the
  // build.
  const VideoAssetRow& asset = ***row;
  // The hash is dereferenced when the request is built, so an asset without one must stop here.
  if (!asset.content_hash) co_return make_unexpected("asset " + id.to_string() + " has no content hash");

  // Each request starts with a fresh flag set to false, so an earlier cancel cannot carry over
  // into it.
  ProxyRequest request{*ffmpeg,      open->root, asset.original, std::make_shared<std::atomic<bool>>(false),
                       *asset.content_hash, compute_budget().foreground_threads};
  // A page whose web view cannot decode HEVC says so; without the argument HEVC is copied.
  request.copy_hevc = !call.args.given("decodesHevc") || call.args.boolean("decodesHevc");
  ProxyOutcome outcome = co_await (*builds)->run(id, std::move(request));
  if (!outcome) co_return make_unexpected(std::move(outcome.error()));
  co_return CommandAnswer(Json(std::move(*outcome)));
}

// Answers null whether or not a build was running for the asset; an error comes back only when the
// builds are not registered.
CommandOutcome library_video_playback_cancel(const CommandCall& call) {
  Result<VideoProxyBuilds*, std::string> builds = proxy_builds(call);
  if (!builds) return make_unexpected(builds.error());
  (*builds)->cancel(call.args.uuid("id"));
  return Json(nullptr);
}

// This is a plain function, not a coroutine: it passes on the awaitable of library_work_run. The
// work captures nothing, so no local has to outlive the return.
asio::awaitable<CommandOutcome> library_assets_missing_video_thumbs(CommandCall call) {
  LibraryWork work = [](const Library& library) -> CommandOutcome {
    Result<std::vector<MissingVideoThumb>, LibraryError> videos = missing_video_thumbs_list(library);
    if (!videos) return make_unexpected(videos.error().message());
    return CommandAnswer(missing_video_thumbs_json(*videos));
  };
  return library_work_run(std::move(call), std::move(work));
}

asio::awaitable<CommandOutcome> library_asset_set_video_thumbs(CommandCall call) {
  // The items are read whole before anything else, as the other arguments are.
  Result<std::vector<VideoThumbPayload>, std::string> payload = video_thumb_payload_read(call.args.json("payload"));
  if (!payload) {
    co_return make_unexpected("invalid argument `payload` of command `" + std::string(call.spec->name) +
                              "`: " + payload.error());
  }
  // The id is read out before the call is moved into library_work_run below.
  const Uuid id = call.args.uuid("assetId");
  // The items sit behind a shared pointer, so a copy of the work lambda copies a pointer and not
  // the image bytes.
  auto items = std::make_shared<const std::vector<VideoThumbPayload>>(std::move(*payload));
  LibraryWork work = [id, items](const Library& library) -> CommandOutcome {
    Result<std::vector<ThumbRecord>, LibraryError> records = video_thumbs_store(library, id, *items);
    if (!records) return make_unexpected(records.error().message());
    // Starting from an explicit array makes an empty record list answer [] and not null.
    Json out = Json::array();
    for (const ThumbRecord& record : *records) out.push_back(thumb_record_json(record));
    return CommandAnswer(std::move(out));
  };
  CommandOutcome done = co_await library_work_run(std::move(call), std::move(work));
  co_return done;
}

namespace {

constexpr std::string_view kRecord = "VideoThumbPayload";

std::string type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "floating point";
  }
}

// The number as an unsigned integer no larger than max, or nothing.
std::optional<std::uint64_t> whole_number(const Json& value, std::uint64_t max) {
  // The unsigned test comes first because is_number_integer is also true for unsigned numbers.
  // With max 255, 255 passes, 256 and -1 give nothing, and 3.0 gives nothing because it is stored
  // as a floating point number.
  std::uint64_t number = 0;
  if (value.is_number_unsigned()) {
    number = value.get<std::uint64_t>();
  } else if (value.is_number_integer()) {
    const std::int64_t signed_number = value.get<std::int64_t>();
    if (signed_number < 0) return std::nullopt;
    number = static_cast<std::uint64_t>(signed_number);
  } else {
    return std::nullopt;
  }
  if (number > max) return std::nullopt;
  return number;
}

// Tells a number out of range from a value of the wrong kind. For "u8", 256 reads "invalid value:
// integer `256`, expected u8", while a string reads "invalid type: string, expected u8".
std::string invalid_number(const Json& value, std::string_view expected) {
  if (value.is_number_integer()) {
    return "invalid value: integer `" + value.dump() + "`, expected " + std::string(expected);
  }
  return "invalid type: " + type_name(value) + ", expected " + std::string(expected);
}

// The caller must have checked that the item is an object. An absent key and a null value give
// different messages: null is found, and then refused as an invalid type.
Result<std::uint32_t, std::string> dimension(const Json& item, const char* key) {
  const auto found = item.find(key);
  if (found == item.end()) return make_unexpected("missing field `" + std::string(key) + "`");
  const std::optional<std::uint64_t> number = whole_number(*found, std::numeric_limits<std::uint32_t>::max());
  if (!number) return make_unexpected("field `" + std::string(key) + "`: " + invalid_number(*found, "u32"));
  return static_cast<std::uint32_t>(*number);
}

// One bad number refuses the whole array, so no partly read image is returned. An empty array is
// accepted and gives no bytes.
Result<std::vector<std::uint8_t>, std::string> encoded_bytes(const Json& item) {
  const auto found = item.find("bytes");
  if (found == item.end()) return make_unexpected(std::string("missing field `bytes`"));
  if (!found->is_array())
    return make_unexpected("field `bytes`: invalid type: " + type_name(*found) + ", expected a sequence");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(found->size());
  for (const Json& byte : *found) {
    const std::optional<std::uint64_t> number = whole_number(byte, 255);
    if (!number) return make_unexpected("field `bytes`: " + invalid_number(byte, "u8"));
    bytes.push_back(static_cast<std::uint8_t>(*number));
  }
  return bytes;
}

Result<VideoThumbPayload, std::string> item_read(const Json& item) {
  if (!item.is_object()) {
    return make_unexpected("invalid type: " + type_name(item) + ", expected struct " + std::string(kRecord));
  }
  VideoThumbPayload payload;
  // Pairing each key with its target field gives the three numbers one reading path. They are read
  // in this order and before the bytes, so a bad size is reported even when the width is bad too.
  for (auto [key, out] : {std::pair{"size", &payload.size}, {"width", &payload.width}, {"height", &payload.height}}) {
    Result<std::uint32_t, std::string> number = dimension(item, key);
    if (!number) return make_unexpected(std::move(number.error()));
    *out = *number;
  }
  Result<std::vector<std::uint8_t>, std::string> bytes = encoded_bytes(item);
  if (!bytes) return make_unexpected(std::move(bytes.error()));
  payload.bytes = std::move(*bytes);
  return payload;
}

}  // namespace

Result<std::vector<VideoThumbPayload>, std::string> video_thumb_payload_read(const Json& payload) {
  std::vector<VideoThumbPayload> items;
  if (!payload.is_array()) {
    return make_unexpected("invalid type: " + type_name(payload) + ", expected a sequence of " + std::string(kRecord));
  }
  items.reserve(payload.size());
  // The index counts from 0, so a fault in the second item reads "element 1: ...". Items read
  // before it are dropped with the vector.
  for (std::size_t i = 0; i < payload.size(); ++i) {
    Result<VideoThumbPayload, std::string> item = item_read(payload[i]);
    if (!item) return make_unexpected("element " + std::to_string(i) + ": " + item.error());
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace quillory
