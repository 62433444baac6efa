#pragma once
// The pairs of people who appear together, with the number of photos they share, most shared
// first.
#include <cstdint>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory::faces {

struct PersonTie {
  Uuid person_a;  // the smaller id as text
  Uuid person_b;
  std::uint32_t shared_photographs = 0;
};

Result<std::vector<PersonTie>, LibraryError> person_ties(db::Connection& connection, bool include_hidden);

}  // namespace quillory::faces
