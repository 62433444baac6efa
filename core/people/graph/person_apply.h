#pragma once
// Carrying out the five person fields of the op log on the catalogue, for this computer's own
// edits and for other computers' operations alike. Each runs on the caller's connection or
// transaction, never begins or commits, and stops at its first failure, so a caller that passes
// a transaction makes an operation atomic together with its settlement and names refresh.
// Carrying out a face assignment: the face keeps the person it was given (before following
// merges) and counts for the live person that one resolves to. The shared results ingest
// restores the assignments of the faces it brings in through the same applier.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

namespace person_change {
struct Name {
  std::optional<std::string> name;  // none clears it
};
struct Hidden {
  bool hidden = false;
};
struct CoverFace {
  std::optional<Uuid> face;
};
struct MergedInto {
  std::optional<Uuid> person;  // none undoes a merge
};
struct Deleted {
  bool deleted = false;
};
}  // namespace person_change

using PersonChange = std::variant<person_change::Name, person_change::Hidden, person_change::CoverFace,
                                  person_change::MergedInto, person_change::Deleted>;

// Makes the person's row when it has none (both times `time_ms`), raises `updated_at` to at
// least `time_ms` and lowers `created_at` to at most it. The op log runs it for every operation
// on a person, also one that loses to its field's clock, so the row spans the times of every
// operation that named the person, whatever order they came in.
Status<LibraryError> person_row_ensure(db::Connection& connection, const Uuid& person, std::int64_t time_ms);

// Ensures the row as above, writes the field, then follows up: a rename refreshes the person names of the
// photos whose faces count for the person, a merge or a deletion settles the merges. True: the
// operation was carried out.
Result<bool, LibraryError> person_field_apply(db::Connection& connection, const Uuid& person,
                                              const PersonChange& change, std::int64_t time_ms);

// The four fields written by one fixed statement each.
enum class PersonColumn { Hidden, CoverFace, MergedInto, Deleted };
using PersonColumnValue = std::variant<std::optional<std::string>, std::int64_t>;  // a text or NULL; 0 or 1

Status<LibraryError> person_column_update(db::Connection& connection, PersonColumn column, const Uuid& person,
                                          const PersonColumnValue& value);

struct FaceTarget {
  std::optional<Uuid> person;  // none: nobody
  bool by_user = false;
};

// False, with nothing written, when the face is not in this catalogue: the operation waits until
// it is. Makes no `people` row: a target without one is written as it is and stands for itself.
Result<bool, LibraryError> face_person_apply(db::Connection& connection, const Uuid& face, const FaceTarget& target);

}  // namespace quillory
