#include "core/people/graph/person_apply.h"

#include "core/base/overloaded.h"
#include "core/library/library_sql.h"
#include "core/people/graph/people_rows.h"
#include "core/people/graph/person_names.h"
#include "core/people/graph/person_settle.h"

namespace quillory {
namespace {

using library_sql::SqlParam;

std::string_view column_statement(PersonColumn column) {
  switch (column) {
    case PersonColumn::Hidden:
      return "UPDATE people SET hidden = ?2 WHERE id = ?1";
    case PersonColumn::CoverFace:
      return "UPDATE people SET cover_face_id = ?2 WHERE id = ?1";
    case PersonColumn::MergedInto:
      return "UPDATE people SET merged_into = ?2 WHERE id = ?1";
    case PersonColumn::Deleted:
      return "UPDATE people SET deleted = ?2 WHERE id = ?1";
  }
  return {};
}

std::int64_t flag(bool value) { return value ? 1 : 0; }

Status<LibraryError> rename(db::Connection& connection, const Uuid& person, const std::optional<std::string>& name) {
  const std::string id = person.to_string();
  if (auto done = library_sql::run(connection, "UPDATE people SET name = ?2 WHERE id = ?1",
                                   {std::string_view(id), text_or_null(name)});
      !done) {
    return done;
  }
  return person_names_refresh_of_person(connection, person);
}

Status<LibraryError> update_and_settle(db::Connection& connection, PersonColumn column, const Uuid& person,
                                       const PersonColumnValue& value) {
  if (auto done = person_column_update(connection, column, person, value); !done) return done;
  return person_merges_settle(connection);
}

}  // namespace

Status<LibraryError> person_row_ensure(db::Connection& connection, const Uuid& person, std::int64_t time_ms) {
  const std::string id = person.to_string();
  if (auto made = library_sql::run(connection,
                                   "INSERT OR IGNORE INTO people (id, created_at, updated_at) VALUES (?1, ?2, ?2)",
                                   {std::string_view(id), time_ms});
      !made) {
    return made;
  }
  // An operation older than the row's newest change leaves that time alone. The row is made by
  // whichever operation arrives first, so it keeps the earliest time seen: every computer then
  // ends with the same creation time whatever order the operations came in.
  return library_sql::run(connection,
                          "UPDATE people SET updated_at = MAX(updated_at, ?2), created_at = MIN(created_at, ?2) "
                          "WHERE id = ?1",
                          {std::string_view(id), time_ms});
}

Status<LibraryError> person_column_update(db::Connection& connection, PersonColumn column, const Uuid& person,
                                          const PersonColumnValue& value) {
  const std::string id = person.to_string();
  const auto* number = std::get_if<std::int64_t>(&value);
  const SqlParam bound = number ? SqlParam(*number) : text_or_null(std::get<std::optional<std::string>>(value));
  return library_sql::run(connection, column_statement(column), {std::string_view(id), bound});
}

Result<bool, LibraryError> person_field_apply(db::Connection& connection, const Uuid& person,
                                              const PersonChange& change, std::int64_t time_ms) {
  if (auto ensured = person_row_ensure(connection, person, time_ms); !ensured) {
    return make_unexpected(ensured.error());
  }
  auto done = std::visit(
      Overloaded{
          [&](const person_change::Name& c) { return rename(connection, person, c.name); },
          [&](const person_change::Hidden& c) {
            return person_column_update(connection, PersonColumn::Hidden, person, flag(c.hidden));
          },
          [&](const person_change::CoverFace& c) {
            return person_column_update(connection, PersonColumn::CoverFace, person, id_text(c.face));
          },
          [&](const person_change::MergedInto& c) {
            return update_and_settle(connection, PersonColumn::MergedInto, person, id_text(c.person));
          },
          [&](const person_change::Deleted& c) {
            return update_and_settle(connection, PersonColumn::Deleted, person, flag(c.deleted));
          },
      },
      change);
  if (!done) return make_unexpected(done.error());
  return true;
}

}  // namespace quillory
