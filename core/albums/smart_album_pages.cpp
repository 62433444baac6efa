#include "core/albums/smart_album_pages.h"

#include <vector>

#include "core/albums/asset_camera_texts.h"
#include "core/assets/generation_cache.h"
#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/assets/page_cursor.h"
#include "core/assets/asset_row.h"
#include "core/assets/thumb_records.h"

namespace quillory {
namespace {

// Smart-album counts kept with the rule generation they were counted at, so a repeated count is
// answered without a scan until something a rule reads changes: the rules of the albums a user
// opens in one session.
struct CountKey {
  std::filesystem::path catalogue;
  std::string rule;
  bool operator==(const CountKey&) const = default;
};
using CountCache = GenerationCache<CountKey, std::int64_t, 64>;

CountCache& count_cache() {
  static CountCache instance;
  return instance;
}

constexpr std::string_view kMatchFrom =
    " FROM assets a WHERE a.deleted_at IS NULL AND ";

SmartAlbumError compile_error(SmartRuleError error) {
  return {SmartAlbumError::Kind::Compile, error, {}};
}

SmartAlbumError library_error(LibraryError error, SmartAlbumError::Kind kind = SmartAlbumError::Kind::Library) {
  return {kind, {SmartRuleErrorKind::EmptyGroup}, std::move(error)};
}

std::vector<library_sql::SqlParam> params_of(const std::vector<RuleBind>& binds) {
  std::vector<library_sql::SqlParam> params;
  params.reserve(binds.size() + 4);
  for (const RuleBind& bind : binds) {
    if (const auto* text = std::get_if<std::string>(&bind)) {
      params.emplace_back(std::string_view(*text));
    } else {
      params.emplace_back(std::get<std::int64_t>(bind));
    }
  }
  return params;
}

// A connection that knows the EXIF functions the camera and lens conditions call.
Result<db::PooledConnection, LibraryError> matching_connection(const Library& library) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  if (auto registered = exif_sql_functions_register(**connection); !registered) {
    return make_unexpected(registered.error());
  }
  return std::move(*connection);
}

// One part of the grid order: the rows matching the rule and the part's own condition, in the
// part's order, up to the rows the page still lacks.
struct PagePart {
  std::string_view condition;
  std::string_view order;
  std::vector<library_sql::SqlParam> keys;
};

constexpr std::string_view kByTime = " ORDER BY a.capture_time DESC, a.id ASC LIMIT ?";
constexpr std::string_view kById = " ORDER BY a.id ASC LIMIT ?";

// The grid order in its parts (a dated cursor's ties, the dated rows below, the undated rows by
// id), each walking the live capture index and stopping at the limit. One statement ordered by
// "capture_time IS NULL" first would sort every match before the limit.
std::vector<PagePart> page_parts(const std::optional<TimeCursor>& cursor, const std::string& cursor_id) {
  const PagePart undated_first{" AND a.capture_time IS NULL", kById, {}};
  if (!cursor) return {{" AND a.capture_time IS NOT NULL", kByTime, {}}, undated_first};
  if (!cursor->capture_time) return {{" AND a.capture_time IS NULL AND a.id > ?", kById, {std::string_view(cursor_id)}}};
  return {{" AND a.capture_time = ? AND a.id > ?", kByTime, {*cursor->capture_time, std::string_view(cursor_id)}},
          {" AND a.capture_time < ?", kByTime, {*cursor->capture_time}},
          undated_first};
}

Result<std::vector<AssetRow>, LibraryError> matching_rows(const Library& library, const CompiledRule& compiled,
                                                          std::span<const PagePart> parts, std::uint32_t limit) {
  auto connection = matching_connection(library);
  if (!connection) return make_unexpected(connection.error());
  GatheredRows gathered;
  for (const PagePart& part : parts) {
    const std::int64_t wanted = std::int64_t{limit} - static_cast<std::int64_t>(gathered.rows.size());
    if (wanted <= 0) break;
    const std::string sql = "SELECT " + std::string(kAssetRowColumns) + std::string(kMatchFrom) + "(" + compiled.condition +
                            ")" + std::string(part.condition) + std::string(part.order);
    auto statement = library_sql::prepare(**connection, sql);
    if (!statement) return make_unexpected(statement.error());
    std::vector<library_sql::SqlParam> params = params_of(compiled.binds);
    params.insert(params.end(), part.keys.begin(), part.keys.end());
    params.emplace_back(wanted);
    if (auto bound = library_sql::bind(*statement, params); !bound) return make_unexpected(bound.error());
    if (auto read = gather_asset_rows(*statement, gathered); !read) return make_unexpected(read.error());
  }
  return std::move(gathered.rows);
}

}  // namespace

std::string SmartAlbumError::message() const {
  switch (kind) {
    case Kind::Compile:
      return "rule compile failed: " + compile.message();
    case Kind::Library:
      return "library error: " + library.message();
    case Kind::Thumbs:
      break;
  }
  return library.message();
}

Result<AssetsPage, SmartAlbumError> smart_album_page(const Library& library, const SmartRule& rule,
                                                     const std::optional<std::string>& cursor,
                                                     std::optional<std::uint64_t> limit) {
  const std::uint32_t effective = effective_page_limit(limit);
  auto compiled = smart_rule_compile(rule);
  if (!compiled) return make_unexpected(compile_error(compiled.error()));
  std::optional<TimeCursor> after;
  std::string cursor_id;
  if (cursor) {
    auto parsed = page_cursor_parse(*cursor);
    if (!parsed) return make_unexpected(library_error(parsed.error()));
    after = *parsed;
    cursor_id = after->id.to_string();
  }
  const std::vector<PagePart> parts = page_parts(after, cursor_id);
  auto rows = matching_rows(library, *compiled, parts, effective);
  if (!rows) return make_unexpected(library_error(rows.error()));
  AssetsPage page;
  page.rows = std::move(*rows);
  if (page.rows.size() == effective) {
    page.next_cursor = page_cursor_format(page.rows.back().capture_time, page.rows.back().id);
  }
  std::vector<Uuid> ids;
  ids.reserve(page.rows.size());
  for (const AssetRow& row : page.rows) ids.push_back(row.id);
  auto thumbs = thumbs_for_assets(library, ids);
  if (!thumbs) return make_unexpected(library_error(thumbs.error(), SmartAlbumError::Kind::Thumbs));
  page.thumbs = std::move(*thumbs);
  return page;
}

Result<std::int64_t, SmartAlbumError> smart_album_count(const Library& library, const SmartRule& rule) {
  auto compiled = smart_rule_compile(rule);
  if (!compiled) return make_unexpected(compile_error(compiled.error()));
  const std::string sql = "SELECT COUNT(*)" + std::string(kMatchFrom) + compiled->condition;
  auto connection = matching_connection(library);
  if (!connection) return make_unexpected(library_error(connection.error()));
  // Read before the count, so a kept count never stands for a later catalogue than its generation.
  auto generation = rule_generation(**connection);
  if (!generation) return make_unexpected(library_error(generation.error()));
  CountKey key{library.pool.connection_settings().file, smart_rule_to_json(rule)};
  if (auto kept = count_cache().find(key, *generation)) return *kept;
  auto statement = library_sql::prepare(**connection, sql);
  if (!statement) return make_unexpected(library_error(statement.error()));
  const std::vector<library_sql::SqlParam> params = params_of(compiled->binds);
  if (auto bound = library_sql::bind(*statement, params); !bound) return make_unexpected(library_error(bound.error()));
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(library_error(row.error()));
  const std::int64_t count = statement->column_int64(0);
  count_cache().keep(std::move(key), *generation, count);
  return count;
}

}  // namespace quillory
