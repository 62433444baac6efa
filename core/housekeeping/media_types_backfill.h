#pragma once
// The media pass: every asset whose media_type_scan_status is "pending" gets its media-type
// labels, and videos their missing duration and size from the movie header. Run at library
// open (awaited before the library is handed out) and from the sync loop's housekeeping.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/db/pool.h"
#include "core/library/library_error.h"
#include "core/media_types/media_type.h"

namespace quillory {

struct Library;

// One pending asset with the facts the classifier needs.
struct MediaBackfillRow {
  std::string id;
  std::string kind;
  std::string filename;
  std::optional<std::string> mime_type;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::string original_path;
  std::optional<std::string> exif_json;  // the asset's exif row, when it has one
};

// Present only for a video whose movie header was read.
struct MovieFacts {
  std::optional<std::uint64_t> duration_ms;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
};

struct MediaProbeResult {
  std::string asset_id;
  MediaTypeSet labels;
  std::optional<MovieFacts> movie;
};

// Rows fetched and written per round.
inline constexpr std::int64_t kMediaBackfillBatch = 500;

// The top-level string under exactly `key`, with one enclosing pair of double quotes removed.
std::optional<std::string> exif_json_text(const Json& object, std::string_view key);

// Classifies one row. Videos read their movie header (blocking); photos need no file. Never fails.
MediaProbeResult media_types_probe_asset(const MediaBackfillRow& row, const std::filesystem::path& root);

// Classifies and writes all pending assets, 500 at a time: each batch is probed in one job on
// the blocking pool and written in one transaction (the writes are idempotent, so a batch that
// fails is simply done again by the next pass). The number of assets marked, or Database, or Io
// ("<media type backfill>") when a probing job fails.
asio::awaitable<Result<std::uint64_t, LibraryError>> media_types_backfill(db::Pool pool,
                                                                         std::filesystem::path root);

// The whole pass over the library: nothing when no asset is pending. Types other computers
// published are taken over first; what is left is classified under the machine-learning lease
// (another computer holding it leaves the assets pending for a later pass) and published.
asio::awaitable<Status<LibraryError>> media_pass_run(std::shared_ptr<Library> library);

// media_pass_run; a failure is logged ("media type backfill failed") and never returned.
asio::awaitable<void> media_types_backfill_at_open(std::shared_ptr<Library> library);

}  // namespace quillory
