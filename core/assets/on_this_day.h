#pragma once
// Memories: the live assets captured on one calendar day (month and day, in the viewer's time
// zone) of the years before a given one, newest year first and within a year in capture order.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/library/library_error.h"
#include "core/assets/asset_row.h"
#include "core/assets/thumb_records.h"

namespace quillory {

struct Library;

inline constexpr std::uint32_t kMemoriesLimit = 1000;

struct MemoriesRows {
  std::vector<AssetRow> rows;
  std::vector<std::pair<std::string, std::int32_t>> capture_years;  // keyed by the id text as stored
};

struct MemoriesPage {
  MemoriesRows memories;
  ThumbMap thumbs;
};

// The memories in SQL's own terms, the form used when capture times lie outside the years
// 0001 to 9999: ?1 offset modifier, ?2 "MM-DD", ?3 before year, ?4 limit.
std::string_view on_this_day_by_sql();

// The limit is held to 1 to 1000.
Result<MemoriesRows, LibraryError> on_this_day_load(const Library& library, std::int32_t offset_minutes,
                                                    std::uint32_t month, std::uint32_t day, std::int32_t before_year,
                                                    std::uint32_t limit);

Json memories_page_json(const MemoriesPage& page);

}  // namespace quillory
