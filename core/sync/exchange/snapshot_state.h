#pragma once
// What a snapshot carries of assets and faces: not their rows, which every computer makes from
// its own files, but the user's intent on them as waiting operations stamped with the field's
// own clock, carried out by the receiving computer once its rows exist.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"
#include "core/oplog/op.h"

namespace quillory {

struct AssetStateRow {
  std::string entity;  // "asset:" and the content hash
  std::string field;
  std::string hlc;
  std::int64_t favorite = 0;
  std::optional<std::uint32_t> rating;
  std::optional<std::int64_t> deleted_at;
  std::optional<std::string> stack_json;
};

// On the building copy, inside its transaction: the asset and face states become waiting
// operations, then the field clocks of assets and faces that nothing waits for and the people
// that no operation touched are removed.
Status<LibraryError> snapshot_states_fold(db::Connection& copy);

}  // namespace quillory
