#pragma once
// The three name groups of a search: named, visible people; places of live assets; named,
// undeleted albums. Each holds the names containing the query text, compared after both are
// lower-cased in full, with the user's % and _ matching only themselves.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/library/library_error.h"
#include "core/search/search.h"

namespace quillory {

struct Library;

// The most faces first, then by name.
Result<std::vector<PersonHit>, LibraryError> search_people(const Library& library, std::string_view query,
                                                           std::int64_t limit);
// The most live assets first, then by place; places differing only in case are two entries.
Result<std::vector<PlaceHit>, LibraryError> search_places(const Library& library, std::string_view query,
                                                          std::int64_t limit);
// The most members first (trashed ones count), then by name; smart albums count their member rows.
Result<std::vector<AlbumHit>, LibraryError> search_albums(const Library& library, std::string_view query,
                                                          std::int64_t limit);

}  // namespace quillory
