#pragma once
// The photos group of a search: live assets whose indexed texts hold every piece of the query as
// a word prefix, best match first (equal matches by id).
//
// Ranking and joining every match before the limit costs seconds for a short prefix on a large
// library, so the index ranks a bounded list of candidates itself and only those are joined to
// their assets. That answer is exact when enough live candidates rank strictly better than the
// last candidate (nothing outside the list can come before them); otherwise a longer list is
// tried, and last the full statement.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/library/library_error.h"
#include "core/query/asset_row.h"

namespace quillory {

struct Library;

struct SearchPhotos {
  std::vector<AssetRow> rows;
  std::optional<std::string> next_cursor;  // the time cursor of the last row when the page is full
};

// A blank query, or one with nothing left to match once quotes, apostrophes, parentheses and
// asterisks are gone, finds nothing and runs no statement.
Result<SearchPhotos, LibraryError> search_photos(const Library& library, std::string_view query, std::int64_t limit);

// The candidate list lengths tried in turn before the full statement.
inline constexpr std::int64_t kSearchCandidateSteps[] = {256, 65536};

// search_photos with the given steps; an empty list runs the full statement at once.
Result<SearchPhotos, LibraryError> search_photos_with_steps(const Library& library, std::string_view query,
                                                            std::int64_t limit,
                                                            std::span<const std::int64_t> candidate_steps);

}  // namespace quillory
