#include "core/assets/asset_pages.h"

#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/assets/asset_row.h"
#include "core/assets/page_cursor.h"

namespace quillory {
namespace {

std::string live_select(std::string_view extra_column, std::string_view condition, std::string_view tail) {
  std::string sql = "SELECT ";
  sql += kAssetRowColumns;
  sql += extra_column;
  sql += " FROM assets a WHERE ";
  sql += condition;
  sql += ' ';
  sql += tail;
  return sql;
}

// The all-assets order in its two parts: dated rows by capture time descending and id, then
// undated rows by id. A dated cursor's ties come first, then the rows below its time.
const std::string kDatedFirst = live_select(
    "", "a.deleted_at IS NULL AND a.capture_time IS NOT NULL", "ORDER BY a.capture_time DESC, a.id ASC LIMIT ?1");
const std::string kDatedTies = live_select("", "a.deleted_at IS NULL AND a.capture_time = ?1 AND a.id > ?2",
                                           "ORDER BY a.capture_time DESC, a.id ASC LIMIT ?3");
const std::string kDatedBefore = live_select("", "a.deleted_at IS NULL AND a.capture_time < ?1",
                                             "ORDER BY a.capture_time DESC, a.id ASC LIMIT ?2");
const std::string kUndatedFirst =
    live_select("", "a.deleted_at IS NULL AND a.capture_time IS NULL", "ORDER BY a.id ASC LIMIT ?1");
const std::string kUndatedAfter = live_select("", "a.deleted_at IS NULL AND a.capture_time IS NULL AND a.id > ?1",
                                              "ORDER BY a.id ASC LIMIT ?2");

// The statements of one timestamp order: its first page, a cursor's ties, the rows below them.
struct TimedOrder {
  std::string time_column;
  std::string first;
  std::string ties;
  std::string before;
};

TimedOrder timed_order(std::string_view column, std::string_view filter) {
  const std::string a_column = "a." + std::string(column);
  const std::string order = "ORDER BY " + a_column + " DESC, a.id ASC ";
  const std::string extra = ", " + a_column;
  return TimedOrder{std::string(column), live_select(extra, filter, order + "LIMIT ?1"),
                    live_select(extra, std::string(filter) + " AND " + a_column + " = ?1 AND a.id > ?2",
                                order + "LIMIT ?3"),
                    live_select(extra, std::string(filter) + " AND " + a_column + " < ?1", order + "LIMIT ?2")};
}

const TimedOrder kRecents = timed_order("imported_at", "a.deleted_at IS NULL");
const TimedOrder kTrash = timed_order("deleted_at", "a.deleted_at IS NOT NULL");

// Runs one part of an order for the rows the page still lacks.
struct PagePart {
  const std::string* sql;
  std::vector<library_sql::SqlParam> keys;  // the limit follows them
};

Status<LibraryError> gather_parts(const Library& library, std::span<const PagePart> parts, std::uint32_t limit,
                                  GatheredRows& gathered, std::optional<std::string_view> time_column) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  for (const PagePart& part : parts) {
    const std::int64_t wanted = std::int64_t{limit} - static_cast<std::int64_t>(gathered.rows.size());
    if (wanted <= 0) break;
    // The grid asks for a page on every scroll: its few statements are kept prepared.
    auto statement = library_sql::prepare_cached(**connection, *part.sql);
    if (!statement) return make_unexpected(statement.error());
    std::vector<library_sql::SqlParam> params = part.keys;
    params.emplace_back(wanted);
    if (auto bound = library_sql::bind(**statement, params); !bound) return bound;
    if (auto read = gather_asset_rows(**statement, gathered, time_column); !read) return read;
  }
  return {};
}

template <class Parse>
Result<TimedAssetsPage, LibraryError> timed_page_load(const Library& library, const PageRequest& request,
                                                      const TimedOrder& order, Parse parse) {
  const std::uint32_t limit = effective_page_limit(request.limit);
  std::vector<PagePart> parts;
  std::string id_text;
  if (request.cursor) {
    auto cursor = parse(*request.cursor);
    if (!cursor) return make_unexpected(cursor.error());
    id_text = cursor->id.to_string();
    parts.push_back({&order.ties, {cursor->at_ms, std::string_view(id_text)}});
    parts.push_back({&order.before, {cursor->at_ms}});
  } else {
    parts.push_back({&order.first, {}});
  }
  GatheredRows gathered;
  if (auto read = gather_parts(library, parts, limit, gathered, order.time_column); !read) {
    return make_unexpected(read.error());
  }
  std::optional<std::string> next;
  if (gathered.rows.size() == limit) next = timestamp_cursor_format(gathered.times.back().second, gathered.rows.back().id);
  TimedAssetsPage timed;
  timed.times = std::move(gathered.times);
  auto page = assets_page_of(library, std::move(gathered.rows), limit, std::move(next));
  if (!page) return make_unexpected(page.error());
  timed.page = std::move(*page);
  return timed;
}

Json timed_page_json(const TimedAssetsPage& timed, std::string key) {
  Json out = assets_page_json(timed.page);
  Json times = Json::object();
  for (const auto& [id, at] : timed.times) times[id] = at;
  json_append_unique(out, std::move(key), std::move(times));
  return out;
}

}  // namespace

Result<AssetsPage, LibraryError> assets_page_load(const Library& library, const PageRequest& request) {
  const std::uint32_t limit = effective_page_limit(request.limit);
  std::vector<PagePart> parts;
  std::string id_text;
  if (!request.cursor) {
    parts = {{&kDatedFirst, {}}, {&kUndatedFirst, {}}};
  } else {
    auto cursor = page_cursor_parse(*request.cursor);
    if (!cursor) return make_unexpected(cursor.error());
    id_text = cursor->id.to_string();
    if (cursor->capture_time) {
      parts = {{&kDatedTies, {*cursor->capture_time, std::string_view(id_text)}},
               {&kDatedBefore, {*cursor->capture_time}},
               {&kUndatedFirst, {}}};
    } else {
      parts = {{&kUndatedAfter, {std::string_view(id_text)}}};
    }
  }
  GatheredRows gathered;
  if (auto read = gather_parts(library, parts, limit, gathered, std::nullopt); !read) {
    return make_unexpected(read.error());
  }
  std::optional<std::string> next;
  if (gathered.rows.size() == limit) next = page_cursor_format(gathered.rows.back().capture_time, gathered.rows.back().id);
  return assets_page_of(library, std::move(gathered.rows), limit, std::move(next));
}

Result<TimedAssetsPage, LibraryError> recents_page_load(const Library& library, const PageRequest& request) {
  return timed_page_load(library, request, kRecents, recents_cursor_parse);
}

Result<TimedAssetsPage, LibraryError> trash_page_load(const Library& library, const PageRequest& request) {
  return timed_page_load(library, request, kTrash, deleted_cursor_parse);
}

Result<AssetsPage, LibraryError> assets_page_of(const Library& library, std::vector<AssetRow> rows,
                                                std::uint32_t limit, std::optional<std::string> next_cursor) {
  AssetsPage page;
  page.rows = std::move(rows);
  if (page.rows.size() == limit) page.next_cursor = std::move(next_cursor);
  std::vector<Uuid> ids;
  ids.reserve(page.rows.size());
  for (const AssetRow& row : page.rows) ids.push_back(row.id);
  auto thumbs = thumbs_for_assets(library, ids);
  if (!thumbs) return make_unexpected(thumbs.error());
  page.thumbs = std::move(*thumbs);
  return page;
}

Json assets_page_json(const AssetsPage& page) {
  Json out = Json::object();
  out["rows"] = asset_rows_json(page.rows);
  out["next_cursor"] = json_or_null(page.next_cursor);
  out["thumbs"] = thumb_map_json(page.thumbs);
  return out;
}

std::string assets_page_json_text(const AssetsPage& page) {
  // About 200 bytes a row and as many for its thumbnail: one allocation for a whole page.
  JsonTextWriter out(256 + page.rows.size() * 200 + page.thumbs.size() * 200);
  out.begin_object();
  out.key("rows");
  out.begin_array();
  for (const AssetRow& row : page.rows) asset_row_write(out, row);
  out.end_array();
  out.member("next_cursor", page.next_cursor);
  out.key("thumbs");
  thumb_map_write(out, page.thumbs);
  out.end_object();
  return out.take();
}

Json recents_page_json(const TimedAssetsPage& page) { return timed_page_json(page, "imported_at_unix_ms"); }

Json trash_page_json(const TimedAssetsPage& page) { return timed_page_json(page, "deleted_at_unix_ms"); }

}  // namespace quillory
