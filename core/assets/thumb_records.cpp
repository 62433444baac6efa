#include "core/assets/thumb_records.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <iterator>

#include "core/base/path_text.h"
#include "core/library/library.h"
#include "core/assets/column_read.h"
#include "core/assets/asset_row.h"
#include "core/library/library_sql.h"
#include "core/assets/assets.h"

namespace quillory {
namespace {

// Beyond a page's worth, one statement per chunk keeps the statement text small to prepare.
constexpr std::size_t kChunk = 1000;
// The fewest placeholders a lookup statement has.
constexpr std::size_t kFewestSlots = 16;

// The index holds every column read, so the rows come from it alone, in id and size order.
std::string lookup_sql(std::size_t slots) {
  std::string sql =
      "SELECT asset_id, size, path, width, height\n"
      "         FROM thumbs INDEXED BY idx_thumbs_asset\n"
      "         WHERE asset_id IN (";
  for (std::size_t i = 1; i <= slots; ++i) {
    if (i > 1) sql += ',';
    sql += '?';
    sql += std::to_string(i);
  }
  sql += ')';
  return sql;
}

// The placeholders of the statement that looks up `count` ids: a power of two (the slots past
// the ids stay NULL, which matches no row), so that a few statement texts serve every count and
// stay prepared on the connection. Preparing numbered placeholders costs time that grows with
// the square of their count.
std::size_t lookup_slots(std::size_t count, std::size_t chunk) {
  return std::min(chunk, std::bit_ceil(std::max(count, kFewestSlots)));
}

// library_path_resolve as text, without building a path per record: a day view resolves the
// thumbnails of tens of thousands of samples.
std::string resolved_text(const std::string& root_text, std::string_view stored) {
  std::string out;
  out.reserve(root_text.size() + stored.size() + 1);
  out = root_text;
  std::size_t start = 0;
  while (start <= stored.size()) {
    const std::size_t end = std::min(stored.find('/', start), stored.size());
    if (end > start) {
      if (out.empty() || out.back() != '/') out += '/';
      out.append(stored.substr(start, end - start));
    }
    start = end + 1;
  }
  return out;
}

std::uint32_t dimension(const db::Statement& statement, int index) {
  const std::int64_t stored = statement.column_int64(index);
  if (stored < 0 || stored > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) return 0;
  return static_cast<std::uint32_t>(stored);
}

// Runs a lookup statement of at least ids.size() placeholders, all unbound, binding these ids.
// The texts are read in place: a day view looks up the thumbnails of tens of thousands of samples.
Status<LibraryError> lookup_chunk(db::Statement& statement, const std::string& root_text, std::span<const Uuid> ids,
                                  ThumbMap& thumbs) {
  std::string previous;
  auto current = thumbs.end();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto bound = library_sql::check(statement.bind_text(static_cast<int>(i + 1), ids[i].to_string()));
    if (!bound) return bound;
  }
  for (;;) {
    auto row = library_sql::step(statement);
    if (!row) return make_unexpected(row.error());
    if (!*row) return {};
    if (statement.column_type(0) != db::ColumnType::Text || statement.column_type(2) != db::ColumnType::Text) {
      auto checked = read_text(statement, statement.column_type(0) != db::ColumnType::Text ? 0 : 2);
      return make_unexpected(checked.error());
    }
    // An asset's records come one after another: its id is parsed once.
    const std::string_view asset_text = statement.column_text_view(0);
    if (current == thumbs.end() || asset_text != previous) {
      std::optional<Uuid> asset = Uuid::parse(asset_text);
      if (!asset) return make_unexpected(invalid_data("thumbs.asset_id is not a UUID"));
      previous.assign(asset_text);
      // The ids ascend through the chunks, so a new asset belongs at the end of the map.
      current = thumbs.emplace_hint(thumbs.end(), *asset, std::vector<ThumbRecord>());
    }
    const std::string_view stored = statement.column_text_view(2);
    std::string path = utf8_valid(stored) ? resolved_text(root_text, stored) : resolved_text(root_text, utf8_lossy(stored));
    current->second.push_back(
        ThumbRecord{dimension(statement, 1), std::move(path), dimension(statement, 3), dimension(statement, 4)});
  }
}

}  // namespace

Result<ThumbMap, LibraryError> thumbs_for_assets(db::Connection& connection, const std::filesystem::path& root,
                                                 std::span<const Uuid> asset_ids) {
  ThumbMap thumbs;
  if (asset_ids.empty()) return thumbs;
  // In ascending order, each once: neighbouring ids share the index pages they are read from.
  std::vector<Uuid> ids(asset_ids.begin(), asset_ids.end());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  const std::size_t chunk =
      std::min<std::size_t>(kChunk, static_cast<std::size_t>(std::max(1, connection.parameter_limit())));
  const std::string root_text = path_text(root);
  for (std::size_t start = 0; start < ids.size(); start += chunk) {
    const std::size_t count = std::min(chunk, ids.size() - start);
    auto statement = library_sql::prepare_cached(connection, lookup_sql(lookup_slots(count, chunk)));
    if (!statement) return make_unexpected(statement.error());
    auto looked_up = lookup_chunk(**statement, root_text, std::span(ids).subspan(start, count), thumbs);
    if (!looked_up) return make_unexpected(looked_up.error());
  }
  return thumbs;
}

Result<ThumbMap, LibraryError> thumbs_for_assets(const db::Pool& pool, const std::filesystem::path& root,
                                                 std::span<const Uuid> asset_ids) {
  if (asset_ids.empty()) return ThumbMap{};
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  return thumbs_for_assets(**connection, root, asset_ids);
}

Result<ThumbMap, LibraryError> thumbs_for_assets(const Library& library, std::span<const Uuid> asset_ids) {
  return thumbs_for_assets(library.pool, library.root, asset_ids);
}

namespace {

// The record's members in their order, listed once for its tree and its text.
constexpr auto thumb_record_members = [](const ThumbRecord& record, auto&& member) {
  member("size", record.size);
  member("path", record.path);
  member("width", record.width);
  member("height", record.height);
};

}  // namespace

Json thumb_record_json(const ThumbRecord& record) { return json_members_tree(record, thumb_record_members); }

Json thumb_map_json(const ThumbMap& thumbs) {
  Json out = Json::object();
  for (const auto& [id, records] : thumbs) {
    Json list = Json::array();
    for (const ThumbRecord& record : records) list.push_back(thumb_record_json(record));
    json_append_unique(out, id.to_string(), std::move(list));
  }
  return out;
}

void thumb_map_write(JsonTextWriter& out, const ThumbMap& thumbs) {
  out.begin_object();
  for (const auto& [id, records] : thumbs) {
    out.key(id.to_string());
    out.begin_array();
    for (const ThumbRecord& record : records) json_members_write(out, record, thumb_record_members);
    out.end_array();
  }
  out.end_object();
}

}  // namespace quillory
