#pragma once
// The catalogue's change generation: triggers raise it with every change of the asset and
// thumbnail rows that cached read answers depend on, so an answer kept with the generation it
// was read at is current exactly while the generation has not moved.
#include <cstdint>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

Result<std::int64_t, LibraryError> catalog_generation(db::Connection& connection);

}  // namespace quillory
