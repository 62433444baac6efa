#pragma once
// One asset's full detail record, the start of every operation on one original (the viewer,
// decoding, reveal, export, playback, edited copies). Trashed assets are found like live ones.
#include <cstdint>
#include <optional>
#include <string>

#include "core/assets/asset_row.h"
#include "core/base/content_hash.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

struct AssetView {
  Uuid id;
  AssetKind kind = AssetKind::Other;
  std::string original_path;  // absolute, under the root of the library as opened now
  std::string filename;
  std::optional<std::string> mime_type;
  std::optional<std::uint64_t> size_bytes;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::uint32_t> duration_ms;
  std::optional<std::int64_t> capture_time;
  std::optional<std::uint32_t> orientation;
  bool favorite = false;
  std::optional<std::uint32_t> rating;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<std::string> place;
  std::int64_t imported_at = 0;
  std::optional<std::int64_t> deleted_at;
  bool has_thumbs = false;
  bool has_edits = false;
  std::optional<std::int64_t> missing_since;
  // A camera RAW whose image data is missing or damaged, shown by its embedded preview.
  bool raw_data_damaged = false;
  Json exif = Json::object();  // members sorted by name at every level; never null
};

// None when no asset has the id.
Result<std::optional<AssetView>, LibraryError> asset_view_load(const Library& library, const Uuid& id);

// A stored EXIF text as the record's object: anything but a JSON object gives the empty one.
Json exif_object(const std::optional<std::string>& stored);

Json asset_view_json(const AssetView& view);

// Between an asset's id and the content hash of its original. A missing asset is no error:
// the lookups answer none and the caller decides what that means. Trashed assets are found too.

// None when there is no such asset or its stored hash is not 32 bytes.
Result<std::optional<ContentHash>, LibraryError> asset_content_hash(const Library& library, const Uuid& asset_id);
// None when no asset has the hash or its stored id is not a UUID.
Result<std::optional<Uuid>, LibraryError> asset_id_for_hash(const Library& library, const ContentHash& hash);

}  // namespace quillory
