#pragma once
// Everything the catalogue learns about a newly imported file, written in one transaction: the
// asset (with its place), its media types, EXIF, thumbnail and full-text rows, the operations other computers
// made on this content before it arrived, and the journaled path for other computers.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/exif/exif_data.h"
#include "core/import/thumb_row.h"
#include "core/library/library_error.h"
#include "core/media_types/media_type.h"
#include "core/oplog/oplog.h"
#include "core/places/place_finder.h"

namespace quillory {

struct ImportedAssetFacts {
  Uuid id;
  bool is_video = false;
  std::string original_path;  // relative to the library root
  ContentHash hash;
  std::string filename;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::int64_t> capture_time;
  std::int64_t imported_at = 0;
  const ExifData* exif = nullptr;
  std::string mime_type;
  std::uint64_t size_bytes = 0;
  std::optional<std::uint64_t> duration_ms;
  std::optional<std::int64_t> file_mtime_ms;
  MediaTypeSet labels;
  std::vector<ThumbRow> thumbs;
  std::optional<Place> place;  // found on this computer from the position, not shared
  bool raw_data_damaged = false;  // shown by its embedded preview
};

struct RowsCommitted {};
struct AlreadyCatalogued {
  Uuid existing;
};
using RowsOutcome = std::variant<RowsCommitted, AlreadyCatalogued>;

// Takes the write lock at the start (waiting up to the busy timeout) and looks the content up
// again inside it, so two files of one content never both become assets. `journal` off records
// no operation for other computers.
Result<RowsOutcome, LibraryError> import_rows_write(const db::Pool& pool, const ImportedAssetFacts& facts,
                                                   const JournalClock& clock, bool journal);

}  // namespace quillory
