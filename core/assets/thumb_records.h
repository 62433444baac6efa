#pragma once
// The thumbnail files that exist for the assets of a page: one record per `thumbs` row, grouped
// by asset. An asset without thumbnails has no entry (not an empty list).
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/base/json_io.h"
#include "core/base/json_text.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

struct ThumbRecord {
  std::uint32_t size = 0;  // the size class: the long edge in pixels
  std::string path;        // absolute: the library root joined with the stored path
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ThumbRecord&) const = default;
};

using ThumbMap = std::map<Uuid, std::vector<ThumbRecord>>;

// Any number of ids: the lookups are split so that no statement binds more parameters than the
// catalogue accepts (a page's ids, at most 1000, take one statement). An id given twice counts
// once. The first row that does not decode fails the call and nothing partial is returned.
Result<ThumbMap, LibraryError> thumbs_for_assets(const db::Pool& pool, const std::filesystem::path& root,
                                                 std::span<const Uuid> asset_ids);
// On the caller's connection, inside whatever transaction it holds.
Result<ThumbMap, LibraryError> thumbs_for_assets(db::Connection& connection, const std::filesystem::path& root,
                                                 std::span<const Uuid> asset_ids);
Result<ThumbMap, LibraryError> thumbs_for_assets(const Library& library, std::span<const Uuid> asset_ids);

Json thumb_record_json(const ThumbRecord& record);
Json thumb_map_json(const ThumbMap& thumbs);
// The same map as text, as json_write_compact writes thumb_map_json.
void thumb_map_write(JsonTextWriter& out, const ThumbMap& thumbs);

}  // namespace quillory
