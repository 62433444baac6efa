/*
 * Pairs up the faces found on the same photo and lets the database count the photos per pair of
 * people. The rows are first collected as text and turned into ids after the last step, and one
 * malformed id fails the whole call.
 */
#include "core/faces/person_ties.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/library/library_sql.h"
#include "core/people/graph/people_rows.h"

namespace quillory::faces {

Result<std::vector<PersonTie>, LibraryError> person_ties(db::Connection& connection, bool include_hidden) {
  // The "<" keeps a pair once, never a person with themselves, and drops faces without a person,
  // since a comparison with NULL is not true. DISTINCT is needed because two faces of A and one of
  // B on a photo join to two rows but are one shared photo.
  std::string sql =
      "SELECT fa.person_id AS person_a, fb.person_id AS person_b, COUNT(DISTINCT fa.asset_id) AS shared_photographs\n"
      "  FROM faces fa\n"
      "  JOIN faces fb ON fb.asset_id = fa.asset_id AND fa.person_id < fb.person_id\n"
      "  JOIN people pa ON pa.id = fa.person_id\n"
      "  JOIN people pb ON pb.id = fb.person_id\n";
  // Both people must be visible for the pair to stay; a NULL flag counts as not hidden.
  if (!include_hidden) sql += " WHERE COALESCE(pa.hidden, 0) = 0 AND COALESCE(pb.hidden, 0) = 0\n";
  // The ids break ties between equal counts, so the order is the same on every call.
  sql += " GROUP BY fa.person_id, fb.person_id\n"
         " ORDER BY shared_photographs DESC, fa.person_id ASC, fb.person_id ASC";
  auto statement = library_sql::prepare(connection, sql);
  if (!statement) return make_unexpected(statement.error());
  struct Row {
    std::string a, b;
    std::int64_t shared;
  };
  std::vector<Row> rows;
  for (;;) {
    auto row = library_sql::step(*statement);
    if (!row) return make_unexpected(row.error());
    if (!*row) break;
    rows.push_back({statement->column_text(0), statement->column_text(1), statement->column_int64(2)});
  }
  std::vector<PersonTie> ties;
  ties.reserve(rows.size());
  for (const Row& row : rows) {
    auto a = stored_uuid_parse("faces.person_id", row.a);
    if (!a) return make_unexpected(a.error());
    auto b = stored_uuid_parse("faces.person_id", row.b);
    if (!b) return make_unexpected(b.error());
    // The 64-bit count is held to the range of the 32-bit field before the cast, which would
    // otherwise wrap.
    ties.push_back({*a, *b,
                    static_cast<std::uint32_t>(
                        std::clamp<std::int64_t>(row.shared, 0, std::numeric_limits<std::uint32_t>::max()))});
  }
  return ties;
}

}  // namespace quillory::faces
