#pragma once
// A snapshot database comes from another computer and is checked before anything of it is
// copied: SQLite's own quick check, the six tables the start reads, each an ordinary table
// holding the columns read from it, and every row of them of the form this catalogue keeps.
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/db/connection.h"

namespace quillory {

struct SnapshotTable {
  std::string_view name;
  std::vector<std::string_view> columns;
};

// The tables a start from a snapshot copies, with the columns it copies, in copying order.
const std::vector<SnapshotTable>& snapshot_tables();

// The error names the first problem found.
Status<std::string> snapshot_database_check(db::Connection& snapshot);

}  // namespace quillory
