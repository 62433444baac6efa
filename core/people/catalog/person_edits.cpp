/*
 * Carries out the user's edits of people by journaling operations inside a write transaction.
 * Changes to one field of a person run through person_mutation_journal, while edits that move
 * faces check their target first and then run through faces_reassign_in. Helpers that take a
 * transaction or connection leave commit and rollback to the caller, so they must hand errors
 * upwards for the edit to be undone. Names pass through person_name_trimmed, whose UTF-8 decoding
 * stands at the end, before they become operation values.
 */
#include "core/people/catalog/person_edits.h"

#include <cstdint>
#include <string>
#include <system_error>

#include "core/library/library_sql.h"
#include "core/oplog/oplog.h"
#include "core/people/graph/people_rows.h"

namespace quillory {
namespace {

// `sql` must be a SELECT EXISTS query, with ?2 in it exactly when `b` is given. Such a query
// yields one row holding 0 or 1, so the answer lies in the column and not in whether a row came.
Result<bool, LibraryError> exists(db::Connection& connection, std::string_view sql, const Uuid& a,
                                  std::optional<Uuid> b = std::nullopt) {
  const std::string first = a.to_string();
  // Both texts are named variables because the bound parameters are views into them.
  const std::string second = b ? b->to_string() : std::string();
  auto statement = b ? library_sql::prepare_bound(connection, sql, {std::string_view(first), std::string_view(second)})
                     : library_sql::prepare_bound(connection, sql, {std::string_view(first)});
  if (!statement) return make_unexpected(statement.error());
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(row.error());
  return *row && statement->column_int64(0) != 0;
}

Result<bool, LibraryError> person_exists_live(db::Connection& connection, const Uuid& person) {
  return exists(connection, "SELECT EXISTS(SELECT 1 FROM people WHERE id = ?1 AND retired = 0)", person);
}

// Writes the row directly, without a journal operation. It does not ask whether the person is
// live, so a retired row is stamped too, and an id without a row changes nothing.
Status<LibraryError> person_touch(db::Connection& connection, std::int64_t time_ms, const Uuid& person) {
  const std::string id = person.to_string();
  return library_sql::run(connection, "UPDATE people SET updated_at = ?1 WHERE id = ?2", {time_ms, std::string_view(id)});
}

// The face's person_id: none when the face is missing, the empty text when it has no person.
Result<std::optional<std::string>, LibraryError> face_person_text(db::Connection& connection, const Uuid& face) {
  const std::string id = face.to_string();
  auto statement = library_sql::prepare_bound(connection, "SELECT person_id FROM faces WHERE id = ?1", {std::string_view(id)});
  if (!statement) return make_unexpected(statement.error());
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(row.error());
  // No row means no such face; callers rely on this being distinct from the empty text of an
  // unassigned face.
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(statement->column_text(0));
}

// One field of a live person, journaled; a person that is not live is left alone.
Status<LibraryError> person_mutation_journal(const PeopleDesk& desk, const Uuid& person, OpField field, OpValue value,
                                             std::int64_t time_ms) {
  return in_write_transaction(desk.pool, [&](db::Transaction& transaction) -> Status<LibraryError> {
    // Checked under the write lock the transaction already holds, so no other writer can retire
    // the person between this check and the journaling.
    auto live = person_exists_live(transaction.connection(), person);
    if (!live) return make_unexpected(live.error());
    if (!*live) return {};
    if (auto done = journal_record_op(transaction, desk.clock, PersonKey{person}, field, std::move(value)); !done) {
      return done;
    }
    return person_touch(transaction.connection(), time_ms, person);
  });
}

// Moves one face to the person by the user's hand, inside the caller's transaction. A face that
// already counts for the person is left as it is, automatic or not.
Status<LibraryError> face_reassign_to_person(const PeopleDesk& desk, db::Transaction& transaction, const Uuid& face,
                                             const Uuid& person, std::int64_t time_ms) {
  db::Connection& connection = transaction.connection();
  // Read before journaling, because journaling applies the operation at once and the former person
  // would no longer be in the row. When face F moves from A to B, this holds A, whose cover and
  // edit time are handled after the move.
  auto former = face_person_text(connection, face);
  if (!former) return make_unexpected(former.error());
  if (!*former) return make_unexpected(people_refusal("face does not exist"));
  // Leaves before anything is journaled or stamped, so a move that changes nothing does not alter
  // the person's edit time.
  if (**former == person.to_string()) return {};
  if (auto done = journal_record_op(transaction, desk.clock, FaceKey{face}, OpField::FacePerson,
                                    FaceAssignment{person, OpSource::User});
      !done) {
    return done;
  }
  // The empty text means the face had no person, so there is no cover to clear and no one else to
  // stamp.
  if (!(*former)->empty()) {
    auto previous = stored_uuid_parse("faces.person_id", **former);
    // A malformed stored id fails the edit, and the assignment journaled above is rolled back with
    // it.
    if (!previous) return make_unexpected(previous.error());
    auto was_cover =
        exists(connection, "SELECT EXISTS(SELECT 1 FROM people WHERE id = ?1 AND cover_face_id = ?2)", *previous, face);
    if (!was_cover) return make_unexpected(was_cover.error());
    // The list query prefers the stored cover for as long as that face exists, whoever it belongs
    // to. Without this clearing, the former person would go on being shown with a face that is now
    // someone else's.
    if (*was_cover) {
      auto cleared = journal_record_op(transaction, desk.clock, PersonKey{*previous}, OpField::PersonCoverFace,
                                       std::monostate{});
      if (!cleared) return cleared;
    }
    if (auto touched = person_touch(connection, time_ms, *previous); !touched) return touched;
  }
  return person_touch(connection, time_ms, person);
}

// Stops at the first failure and leaves the earlier moves to the caller's rollback. A face listed
// twice is moved once: by its second turn it already belongs to the person and is passed over.
// Whether `person` is live is for the caller to establish.
Status<LibraryError> faces_reassign_in(const PeopleDesk& desk, db::Transaction& transaction,
                                       std::span<const Uuid> faces, const Uuid& person, std::int64_t time_ms) {
  for (const Uuid& face : faces) {
    if (auto moved = face_reassign_to_person(desk, transaction, face, person, time_ms); !moved) return moved;
  }
  return {};
}

// std::monostate is the value that clears a field, so a name of white space only clears the stored
// one.
OpValue name_value(std::string_view typed) {
  std::optional<std::string> name = person_name_trimmed(typed);
  if (!name) return std::monostate{};
  return std::move(*name);
}

}  // namespace

LibraryError people_refusal(std::string_view message) {
  return LibraryError::io({}, IoError::with_message(std::errc::invalid_argument, std::string(message)));
}

Status<LibraryError> person_rename(const PeopleDesk& desk, const Uuid& person, std::string_view name,
                                   std::int64_t time_ms) {
  return person_mutation_journal(desk, person, OpField::PersonName, name_value(name), time_ms);
}

Status<LibraryError> person_set_hidden(const PeopleDesk& desk, const Uuid& person, bool hidden, std::int64_t time_ms) {
  return person_mutation_journal(desk, person, OpField::PersonHidden, hidden, time_ms);
}

Status<LibraryError> person_set_cover(const PeopleDesk& desk, const Uuid& person, const std::optional<Uuid>& face,
                                      std::int64_t time_ms) {
  // Clearing the cover involves no face, so there is no ownership to check.
  if (!face) return person_mutation_journal(desk, person, OpField::PersonCoverFace, std::monostate{}, time_ms);
  // Read before the edit's transaction, on a connection given back before it begins.
  auto owner = [&]() -> Result<std::optional<std::string>, LibraryError> {
    auto connection = library_sql::check(desk.pool.acquire());
    if (!connection) return make_unexpected(connection.error());
    return face_person_text(**connection, *face);
  }();
  if (!owner) return make_unexpected(owner.error());
  // A face that does not exist, one without a person and one of another person are all refused
  // with the same message.
  if (!*owner || **owner != person.to_string()) return make_unexpected(people_refusal("cover face does not belong to person"));
  return person_mutation_journal(desk, person, OpField::PersonCoverFace, *face, time_ms);
}

Status<LibraryError> person_delete(const PeopleDesk& desk, const Uuid& person, std::int64_t time_ms) {
  return person_mutation_journal(desk, person, OpField::PersonDeleted, true, time_ms);
}

Status<LibraryError> person_merge(const PeopleDesk& desk, const Uuid& source, const Uuid& destination,
                                  std::int64_t time_ms) {
  // Without this, the person would be journaled as merged into itself.
  if (source == destination) return {};
  return in_write_transaction(desk.pool, [&](db::Transaction& transaction) -> Status<LibraryError> {
    db::Connection& connection = transaction.connection();
    // The source is looked at first, so merging a person that is not live succeeds without a look
    // at the destination.
    auto live = person_exists_live(connection, source);
    if (!live) return make_unexpected(live.error());
    if (!*live) return {};
    // The query leaves out the retired test on purpose of the rule that a retired destination is
    // still accepted; just one without a row is refused.
    auto known = exists(connection, "SELECT EXISTS(SELECT 1 FROM people WHERE id = ?1)", destination);
    if (!known) return make_unexpected(known.error());
    if (!*known) return make_unexpected(people_refusal("destination person does not exist"));
    auto merged = journal_record_op(transaction, desk.clock, PersonKey{source}, OpField::PersonMergedInto, destination);
    if (!merged) return merged;
    // The stamp goes to the destination's own row; the source is not stamped here.
    return person_touch(connection, time_ms, destination);
  });
}

Status<LibraryError> faces_reassign(const PeopleDesk& desk, std::span<const Uuid> faces, const Uuid& person,
                                    std::int64_t time_ms) {
  // Returns before the person is checked, so an empty list succeeds for an unknown person too.
  if (faces.empty()) return {};
  return in_write_transaction(desk.pool, [&](db::Transaction& transaction) -> Status<LibraryError> {
    auto live = person_exists_live(transaction.connection(), person);
    if (!live) return make_unexpected(live.error());
    // A person that is not live is an error here, not a silent success as in
    // person_mutation_journal, so the caller learns that no face moved.
    if (!*live) return make_unexpected(people_refusal("destination person does not exist"));
    return faces_reassign_in(desk, transaction, faces, person, time_ms);
  });
}

Result<Uuid, LibraryError> person_create_from_faces(const PeopleDesk& desk, std::span<const Uuid> faces,
                                                    std::optional<std::string_view> name, std::int64_t time_ms) {
  // Unlike faces_reassign, an empty list is refused, since the caller expects the id of a new
  // person in return.
  if (faces.empty()) return make_unexpected(people_refusal("cannot create a person from zero faces"));
  // The id is made before the transaction but reaches the caller only after a successful commit.
  const Uuid person = Uuid::new_v4();
  const std::string id = person.to_string();
  return in_write_transaction(desk.pool, [&](db::Transaction& transaction) -> Result<Uuid, LibraryError> {
    db::Connection& connection = transaction.connection();
    // The row is inserted first because the later stamps are UPDATEs and need it to exist. The
    // cover stays NULL, so the people list falls back to the person's face with the lowest id.
    auto inserted = library_sql::run(connection,
                                     "INSERT INTO people (id, cover_face_id, hidden, created_at, updated_at) "
                                     "VALUES (?1, NULL, 0, ?2, ?2)",
                                     {std::string_view(id), time_ms});
    if (!inserted) return make_unexpected(inserted.error());
    // Journaled also without a name: applying it makes the person's row on the other computers.
    auto named = journal_record_op(transaction, desk.clock, PersonKey{person}, OpField::PersonName,
                                   name ? name_value(*name) : OpValue(std::monostate{}));
    if (!named) return make_unexpected(named.error());
    // One unknown face fails this call and takes the new row and its name operation back with it.
    if (auto moved = faces_reassign_in(desk, transaction, faces, person, time_ms); !moved) {
      return make_unexpected(moved.error());
    }
    if (auto touched = person_touch(connection, time_ms, person); !touched) return make_unexpected(touched.error());
    return person;
  });
}

namespace {

// Compares code points, not bytes: U+00A0 matches when it is decoded from C2 A0, while a lone A0
// byte arrives here as U+FFFD and does not match. The zero width space U+200B lies just outside
// the 2000 to 200A range and is kept in names.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at `at` and its length in bytes; a byte that starts no valid
// sequence stands for itself (and is never white space).
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
  // char may be signed, so bytes from 0x80 up could turn negative; the cast makes the comparisons
  // and shifts below work on 0 to 255.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  // The high bits of the lead byte give the length: 110 means two bytes, 1110 three and 11110
  // four. A continuation byte, which starts with 10, gives 0.
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  // Covers a sequence cut off by the end of the text as well. The length of 1 lets the caller's
  // loop advance and keeps later reads inside the text.
  if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
  // The mask keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For E3 80 80 the lead gives 3, the next byte makes it 0xC0 and the last one 0x3000, the
  // ideographic space.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  return {c, length};
}

// Where the code point that ends just before `end` starts.
std::size_t start_before(std::string_view text, std::size_t end) {
  // `end` must be above 0. The walk steps back over continuation bytes, three at most, because a
  // sequence has no more than four bytes.
  std::size_t at = end - 1;
  while (at > 0 && end - at < 4 && (static_cast<std::uint8_t>(text[at]) & 0xC0) == 0x80) --at;
  auto [c, length] = decode_at(text, at);
  static_cast<void>(c);
  // The sequence found must end exactly at `end`. For the letter a followed by a stray 80 byte,
  // the walk reaches the a, whose length of 1 stops short of `end`, so the stray byte is taken
  // alone and the a is not swallowed with it.
  return at + length == end ? at : end - 1;
}

}  // namespace

std::optional<std::string> person_name_trimmed(std::string_view typed) {
  // For E3 80 80 20 41 6E 61 20, `begin` goes from 0 to 3 to 4 and `end` from 8 to 7, which leaves
  // the three bytes of Ana. White space inside a name is not touched.
  std::size_t begin = 0;
  while (begin < typed.size()) {
    auto [c, length] = decode_at(typed, begin);
    if (!is_white_space(c)) break;
    begin += length;
  }
  std::size_t end = typed.size();
  while (end > begin) {
    const std::size_t at = start_before(typed, end);
    if (!is_white_space(decode_at(typed, at).first)) break;
    end = at;
  }
  // With white space only, the first loop runs to the end of the text and the second never starts;
  // an empty text ends here too.
  if (begin == end) return std::nullopt;
  return std::string(typed.substr(begin, end - begin));
}

}  // namespace quillory
