#pragma once
// The user's edits of people. Each is one catalogue transaction that checks what it needs,
// journals the operations that say what the user meant, and stamps the people it concerns with
// the edit time. Journaling carries each operation out at once through the same appliers that
// carry out other computers' operations, so the edit, its outbox rows and everything the
// appliers write commit or roll back together.
//
// Edits that find nothing to do (a person that is not live, a merge of a person into itself, an
// empty list of faces) succeed and write nothing. Refusals are Io errors with an empty path.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/library/library_error.h"
#include "core/oplog/oplog.h"

namespace quillory {

// Where the edits run: the library's catalogue pool and the clock the journal stamps with.
struct PeopleDesk {
  const db::Pool& pool;
  JournalClock clock;
};

// "face does not exist", "cover face does not belong to person", ...: an Io error with an
// empty path whose text is "io error at : " and the message.
LibraryError people_refusal(std::string_view message);

// Trims the name; a blank one clears it.
Status<LibraryError> person_rename(const PeopleDesk& desk, const Uuid& person, std::string_view name,
                                   std::int64_t time_ms);
Status<LibraryError> person_set_hidden(const PeopleDesk& desk, const Uuid& person, bool hidden, std::int64_t time_ms);
// The face must count for the person now; none clears the cover.
Status<LibraryError> person_set_cover(const PeopleDesk& desk, const Uuid& person, const std::optional<Uuid>& face,
                                      std::int64_t time_ms);
Status<LibraryError> person_delete(const PeopleDesk& desk, const Uuid& person, std::int64_t time_ms);
// The source's faces go where the destination resolves to. A destination that has no row at
// all is refused: the faces would go to a person no one can see.
Status<LibraryError> person_merge(const PeopleDesk& desk, const Uuid& source, const Uuid& destination,
                                  std::int64_t time_ms);
// The faces become the live person's by the user's hand, in list order; the first face that is
// not in the catalogue undoes the whole edit.
Status<LibraryError> faces_reassign(const PeopleDesk& desk, std::span<const Uuid> faces, const Uuid& person,
                                    std::int64_t time_ms);
// A new person, named or not, with the faces; gives its id.
Result<Uuid, LibraryError> person_create_from_faces(const PeopleDesk& desk, std::span<const Uuid> faces,
                                                    std::optional<std::string_view> name, std::int64_t time_ms);

// A person's name as the user typed it, without the white space around it (every Unicode
// White_Space character); a name of white space only is no name.
std::optional<std::string> person_name_trimmed(std::string_view typed);

}  // namespace quillory
