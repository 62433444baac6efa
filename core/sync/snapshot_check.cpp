#include "core/sync/snapshot_check.h"

#include <algorithm>

#include "core/db/sql_step.h"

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
  return {};
}

}  // namespace quillory
