#pragma once
// Searching by scene tags: the live assets that carry every selected label, newest capture first,
// answered in the text search's form with empty name groups.
#include <cstddef>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/library/library_error.h"
#include "core/assets/asset_row.h"
#include "core/search/search_results.h"

namespace quillory {

struct Library;

inline constexpr std::size_t kTagSearchLimit = 60;

// The ids of the assets carrying all of n labels (n at least 1), bound first as ?1 to ?n.
std::string tag_filter_subquery(std::size_t n);

// Equal labels count once (exact bytes, case matters); no labels, no rows and no statement.
Result<std::vector<AssetRow>, LibraryError> search_photos_by_tags(const Library& library,
                                                                  const std::vector<std::string>& labels,
                                                                  std::size_t limit);

// The error is the display text of the first failure.
Result<SearchResults, std::string> search_tags_run(const Library& library, const std::vector<std::string>& labels);

}  // namespace quillory
