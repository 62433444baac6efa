#include "core/sync/exchange/published_mark.h"

#include <algorithm>
#include <string>

#include "core/library/library_sql.h"
#include "core/oplog/store.h"

namespace quillory {
namespace {

std::string mark_key(const Uuid& device) { return "published:" + device.to_string(); }

}  // namespace

Result<std::uint64_t, LibraryError> published_mark_get(db::Connection& connection, const Uuid& device) {
  auto query = library_sql::prepare(connection, "SELECT last_seq FROM sync_cursor WHERE device = ?1");
  if (!query) return make_unexpected(query.error());
  const std::string key = mark_key(device);
  const library_sql::SqlParam params[] = {std::string_view(key)};
  if (auto bound = library_sql::bind(*query, params); !bound) return make_unexpected(bound.error());
  auto row = library_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  const std::uint64_t remembered = *row ? library_sql::read_unsigned(query->column_int64(0)) : 0;
  auto cursor = store_cursor_get(connection, device);
  if (!cursor) return make_unexpected(cursor.error());
  return std::max(remembered, cursor->value_or(0));
}

Status<LibraryError> published_mark_raise(db::Connection& connection, const Uuid& device, std::uint64_t sequence) {
  const std::string key = mark_key(device);
  return library_sql::run(connection,
                          "INSERT INTO sync_cursor (device, last_seq) VALUES (?1, ?2) "
                          "ON CONFLICT (device) DO UPDATE SET last_seq = MAX(last_seq, excluded.last_seq)",
                          {std::string_view(key), library_sql::clamp_to_signed(sequence)});
}

}  // namespace quillory
