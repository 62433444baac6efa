#pragma once
// The text index: the full-text entry of every asset (file name, place, EXIF, people, OCR and
// tag texts), kept in step with the catalogue. Uses the library only.
//
// The only writer of the full-text index: the contentless FTS5 table `assets_fts` and its map
// `assets_fts_map`, which keeps verbatim the texts indexed under each asset's rowid. A contentless
// entry loses its tokens only when exactly the indexed texts are replayed as a 'delete', so every
// write subtracts the map's old texts before it indexes new ones.
//
// Each operation runs on the caller's connection (inside the caller's transaction when there is
// one) and within a savepoint of its own, so a failure part-way leaves the index and the map as
// they were before the call, never out of step.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

struct FtsTexts {
  std::string filename;
  std::optional<std::string> place;  // absent is stored and indexed as ''
  std::string exif_text;
  std::string person_names;
  std::string ocr_text;
  std::string tag_text;
  bool operator==(const FtsTexts&) const = default;
};

struct FtsRow {
  std::int64_t fts_rowid = 0;
  FtsTexts texts;  // place is always set: the map holds ''
  bool operator==(const FtsRow&) const = default;
};

Result<std::optional<FtsRow>, LibraryError> fts_row_load(db::Connection& connection, const Uuid& asset_id);

// Makes the asset's entry hold exactly these texts, keeping its rowid when it has one; a new
// entry takes one more than the largest rowid in the map.
Status<LibraryError> fts_row_upsert(db::Connection& connection, const Uuid& asset_id, const FtsTexts& texts);

// Applies the change to the stored texts and writes them back; false, with nothing written,
// when the asset has no entry.
using FtsChange = std::function<void(FtsTexts&)>;
Result<bool, LibraryError> fts_row_update(db::Connection& connection, const Uuid& asset_id, const FtsChange& change);

enum class FtsTextColumn { OcrText, TagText };
// Replaces one derived text. An asset without an entry gets one from its `assets` row (file name
// and place, the other texts empty); an id that names no asset writes nothing.
Status<LibraryError> fts_set_ocr_text(db::Connection& connection, const Uuid& asset_id, const std::string& text);
Status<LibraryError> fts_set_tag_text(db::Connection& connection, const Uuid& asset_id, const std::string& text);

// Subtracts the asset's tokens and deletes its map row; nothing for an asset without an entry.
Status<LibraryError> fts_row_remove(db::Connection& connection, const Uuid& asset_id);

}  // namespace quillory
