#pragma once
// The photos group of a search: live assets whose indexed texts hold every piece of the query as
// a word prefix, best match first (equal matches by id).
//
// Sorting every match by rank inside the index and joining each one to its asset costs seconds
// for a short prefix on a large library. Instead the matches are grouped by rank without the
// index sorting them (see fts_rank.h); only the matches of the best ranks are joined to their
// assets. Matches of one rank are ordered by id either by looking each one up or, for a rank
// shared by many, by walking the index's assets in id order until enough of them are found.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/library/library_error.h"
#include "core/assets/asset_row.h"

namespace quillory {

struct Library;

struct SearchPhotos {
  std::vector<AssetRow> rows;
  std::optional<std::string> next_cursor;  // the time cursor of the last row when the page is full
};

// A blank query, or one with nothing left to match once quotes, apostrophes, parentheses and
// asterisks are gone, finds nothing and runs no statement.
Result<SearchPhotos, LibraryError> search_photos(const Library& library, std::string_view query, std::int64_t limit);

}  // namespace quillory
