#pragma once
// Everything the catalogue learns about a newly imported file, written in one transaction: the
// asset, its media types, EXIF, thumbnail and full-text rows, the operations other computers
// made on this content before it arrived, and the journaled path for other computers.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/exif/exif_data.h"
#include "core/import/import_jobs.h"
#include "core/library/library_error.h"
#include "core/media_types/media_type.h"
#include "core/oplog/journal.h"
#include "core/thumbnails/make/thumb_make.h"

namespace quillory {

// The thumbnail file of an imported asset and the row that describes it.
struct ThumbRow {
  std::string path;  // relative to the library root
  std::uint32_t size = kThumbSize;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int64_t generated_at = 0;
};

// Writes the thumbnail unless one for the content is there; then the existing file stays and
// its own size goes into the row.
Result<ThumbRow, LibraryError> thumb_row_write(const std::filesystem::path& library_root, const ContentHash& hash,
                                               const ThumbResult& thumb, std::int64_t generated_at);

struct ReusedThumb {
  ThumbRow row;
  std::uint32_t image_width = 0;  // the imported picture's, upright
  std::uint32_t image_height = 0;
};

// The thumbnail that already exists for the content, with the imported picture's size read
// from its header, so that nothing is decoded; none when either cannot be read.
std::optional<ReusedThumb> thumb_row_reuse(const std::filesystem::path& library_root, const ContentHash& hash,
                                           const std::filesystem::path& source, std::int64_t generated_at,
                                           std::optional<std::uint32_t> orientation);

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
