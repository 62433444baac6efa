#pragma once
// The paged grids over the whole library: every live asset by capture time (newest first,
// undated last), by import time (recents) and the trash by trash time. Pages continue by key,
// never by offset. Each order is read with statements that walk one partial index in order
// (the dated and the undated parts separately, a cursor's ties apart from the rows below it),
// so a page deep in the library costs what the first one does.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/library/library_error.h"
#include "core/assets/asset_row.h"
#include "core/assets/thumb_records.h"

namespace quillory {

struct Library;

struct AssetsPage {
  std::vector<AssetRow> rows;
  std::optional<std::string> next_cursor;  // only when the page is full
  ThumbMap thumbs;
};

// Recents and trash pages: the page and each row's import or trash time, keyed by its id text.
struct TimedAssetsPage {
  AssetsPage page;
  std::vector<std::pair<std::string, std::int64_t>> times;
};

struct PageRequest {
  std::optional<std::string> cursor;  // none: the first page (an empty text is a malformed cursor)
  std::optional<std::uint64_t> limit;
};

Result<AssetsPage, LibraryError> assets_page_load(const Library& library, const PageRequest& request);
Result<TimedAssetsPage, LibraryError> recents_page_load(const Library& library, const PageRequest& request);
Result<TimedAssetsPage, LibraryError> trash_page_load(const Library& library, const PageRequest& request);

// The page of rows read for a limit: the next cursor only when the page is full, and the
// rows' thumbnails.
Result<AssetsPage, LibraryError> assets_page_of(const Library& library, std::vector<AssetRow> rows,
                                                std::uint32_t limit, std::optional<std::string> next_cursor);

Json assets_page_json(const AssetsPage& page);
// The same page as compact JSON text, written without the tree: the grid asks for it on every
// scroll.
std::string assets_page_json_text(const AssetsPage& page);
Json recents_page_json(const TimedAssetsPage& page);
Json trash_page_json(const TimedAssetsPage& page);

}  // namespace quillory
