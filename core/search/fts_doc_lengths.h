#pragma once
// The token count of every entry of the full-text index, as the index stores it, kept in memory
// per catalogue: ranking matches from these counts spares the index a stored-size lookup per
// match. Before each use the copy is brought up to the caller's snapshot from the index's change
// log (or read whole when it fell too far behind or the catalogue is another one).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

// Token counts by the entry's rowid; kUnknownLength where the index holds no entry.
inline constexpr std::uint32_t kUnknownLength = std::numeric_limits<std::uint32_t>::max();
using FtsDocLengths = std::vector<std::uint32_t>;

// What tells the index's states apart: two snapshots with equal marks hold the same index.
struct FtsIndexMark {
  std::string epoch;
  std::int64_t last_change = 0;
  bool operator==(const FtsIndexMark&) const = default;
};
Result<FtsIndexMark, LibraryError> fts_index_mark(db::Connection& connection);

// Runs `use` with the counts as of the snapshot the connections read, so the caller holds one
// read transaction open on each across this call and every read it matches against the counts;
// counts read whole are read on all of them at once. Calls for one catalogue run one at a time.
Status<LibraryError> with_fts_doc_lengths(std::span<db::Connection* const> connections,
                                          const std::filesystem::path& catalogue,
                                          const std::function<Status<LibraryError>(const FtsDocLengths&)>& use);

}  // namespace quillory
