#pragma once
// The search field's answer: photos, people, places and albums, at most 12 of each, with the file
// labels of the photos. The first failing step ends it; nothing partial is returned.
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/search/search_results.h"

namespace quillory {

struct Library;

inline constexpr std::int64_t kSearchGroupLimit = 12;

// The error is the display text of the first failure.
Result<SearchResults, std::string> search_query_run(const Library& library, std::string_view query);

}  // namespace quillory
