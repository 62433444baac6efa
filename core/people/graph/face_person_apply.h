#pragma once
// Carrying out a face assignment: the face keeps the person it was given (before following
// merges) and counts for the live person that one resolves to. The shared results ingest
// restores the assignments of the faces it brings in through the same applier.
#include <optional>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

struct FaceTarget {
  std::optional<Uuid> person;  // none: nobody
  bool by_user = false;
};

// False, with nothing written, when the face is not in this catalogue: the operation waits until
// it is. Makes no `people` row: a target without one is written as it is and stands for itself.
Result<bool, LibraryError> face_person_apply(db::Connection& connection, const Uuid& face, const FaceTarget& target);

}  // namespace quillory
