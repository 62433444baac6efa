#include "core/sync/exchange/snapshot_check.h"

#include <algorithm>

#include "core/db/sql.h"

namespace quillory {
namespace {

Result<std::vector<std::string>, std::string> texts_of(db::Connection& connection, std::string_view sql,
                                                      std::string_view parameter) {
  auto query = connection.prepare(sql);
  if (!query) return make_unexpected(query.error().text());
  if (!parameter.empty()) {
    const db::SqlParam params[] = {parameter};
    if (auto bound = db::bind(*query, params); !bound) return make_unexpected(bound.error().text());
  }
  std::vector<std::string> texts;
  for (;;) {
    auto row = query->step();
    if (!row) return make_unexpected(row.error().text());
    if (!*row) return texts;
    texts.push_back(query->column_is_null(0) ? std::string() : query->column_text(0));
  }
}

Status<std::string> table_check(db::Connection& snapshot, const SnapshotTable& table) {
  const std::string name(table.name);
  auto kinds = texts_of(snapshot,
                        "SELECT CASE WHEN type = 'table' AND sql NOT LIKE 'CREATE VIRTUAL%' THEN 'table' ELSE type END "
                        "FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE",
                        name);
  if (!kinds) return make_unexpected(kinds.error());
  if (*kinds != std::vector<std::string>{"table"}) return make_unexpected("the snapshot has no table " + name);
  auto columns = texts_of(snapshot, "SELECT name FROM pragma_table_info(?1)", name);
  if (!columns) return make_unexpected(columns.error());
  for (const auto column : table.columns) {
    if (std::find(columns->begin(), columns->end(), column) == columns->end()) {
      return make_unexpected("the snapshot's table " + name + " has no column " + std::string(column));
    }
  }
  return {};
}

// A column holding a version-4 style UUID as this program writes it: 36 characters, lower-case
// hexadecimal digits in the 8-4-4-4-12 groups.
std::string uuid_text(std::string_view column) {
  std::string pattern;
  for (const int group : {8, 4, 4, 4, 12}) {
    if (!pattern.empty()) pattern += '-';
    for (int i = 0; i < group; ++i) pattern += "[0-9a-f]";
  }
  const std::string name(column);
  return "(typeof(" + name + ") = 'text' AND " + name + " GLOB '" + pattern + "')";
}

std::string typed(std::string_view column, std::string_view type) {
  return "typeof(" + std::string(column) + ") = '" + std::string(type) + "'";
}

std::string typed_or_null(std::string_view column, std::string_view type) {
  return "typeof(" + std::string(column) + ") IN ('" + std::string(type) + "', 'null')";
}

std::string content_hash(std::string_view column) {
  return "(" + typed(column, "blob") + " AND length(" + std::string(column) + ") = 32)";
}

// What each row of a copied table must be before it may replace this computer's rows: ids
// that are UUIDs, hashes of 32 bytes, and every other column of the type this catalogue keeps.
std::string valid_row(std::string_view table) {
  const auto all = [](std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " AND ") + part;
    return out;
  };
  if (table == "albums") {
    return all({uuid_text("id"), typed_or_null("name", "text"), typed_or_null("kind", "text"),
                typed_or_null("rule_json", "text"), typed_or_null("sort_order", "integer"),
                typed_or_null("created_at", "integer"), typed("deleted", "integer"),
                "(cover_asset_hash IS NULL OR " + content_hash("cover_asset_hash") + ")",
                typed("members_cleared_hlc", "text")});
  }
  if (table == "album_members") {
    return all({uuid_text("album_id"), content_hash("asset_hash"), typed("present", "integer"),
                typed("present_hlc", "text"), typed("position", "text")});
  }
  if (table == "people") {
    return all({uuid_text("id"), typed_or_null("name", "text"), typed_or_null("cover_face_id", "text"),
                typed("hidden", "integer"), typed("created_at", "integer"), typed("updated_at", "integer"),
                "(merged_into IS NULL OR " + uuid_text("merged_into") + ")", typed("deleted", "integer"),
                typed("retired", "integer")});
  }
  if (table == "library_settings") return all({typed("key", "text"), typed("value_json", "text"), "json_valid(value_json)"});
  if (table == "sync_field_clock") {
    return all({typed("entity", "text"), typed("field", "text"), typed("hlc", "text"), typed("precedence", "integer")});
  }
  return all({typed("entity", "text"), typed("field", "text"), typed("op_json", "text")});
}

Status<std::string> rows_check(db::Connection& snapshot, std::string_view table) {
  const std::string name(table);
  auto bad = texts_of(snapshot, "SELECT COUNT(*) FROM " + name + " WHERE (" + valid_row(table) + ") IS NOT 1", {});
  if (!bad) return make_unexpected(bad.error());
  if (bad->empty() || bad->front() != "0") {
    return make_unexpected("the snapshot's table " + name + " holds rows of the wrong form");
  }
  return {};
}

}  // namespace

const std::vector<SnapshotTable>& snapshot_tables() {
  static const std::vector<SnapshotTable> tables = {
      {"albums",
       {"id", "name", "kind", "rule_json", "sort_order", "created_at", "deleted", "cover_asset_hash",
        "members_cleared_hlc"}},
      {"album_members", {"album_id", "asset_hash", "present", "present_hlc", "position"}},
      {"people",
       {"id", "name", "cover_face_id", "hidden", "created_at", "updated_at", "merged_into", "deleted", "retired"}},
      {"library_settings", {"key", "value_json"}},
      {"sync_field_clock", {"entity", "field", "hlc", "precedence"}},
      {"sync_pending", {"entity", "field", "op_json"}},
  };
  return tables;
}

Status<std::string> snapshot_database_check(db::Connection& snapshot) {
  auto verdict = texts_of(snapshot, "PRAGMA quick_check", {});
  if (!verdict) return make_unexpected("the snapshot does not read: " + verdict.error());
  if (*verdict != std::vector<std::string>{"ok"}) {
    return make_unexpected("the snapshot is damaged: " + (verdict->empty() ? std::string() : verdict->front()));
  }
  for (const auto& table : snapshot_tables()) {
    if (auto checked = table_check(snapshot, table); !checked) return checked;
  }
  // Only once every table is there: the row checks name their columns.
  for (const auto& table : snapshot_tables()) {
    if (auto checked = rows_check(snapshot, table.name); !checked) return checked;
  }
  return {};
}

}  // namespace quillory
