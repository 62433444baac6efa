#pragma once
// Every match of a full-text expression grouped by its bm25 rank (the index's own function,
// called without weights), best rank first; matches of one rank form one group.
//
// The index computes bm25 from the phrases' instances in the match and the entry's stored size,
// which it looks up once per match: most of the time of a short prefix on a large library. Here
// the index only lists each match with its instance counts; the rank follows from those, the
// entry's size kept in memory and the index's totals, by the same arithmetic in the same order,
// so the ranks are the index's to the bit. Matches sharing their counts and size share a rank,
// so it is computed once per such class.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"
#include "core/search/fts_doc_lengths.h"

namespace quillory {

struct FtsRankGroup {
  double rank = 0;
  std::vector<std::int64_t> rowids;  // in no particular order
};

// The connections read one snapshot, of which `lengths` holds the sizes; the matches are split
// among them by rowid, each part listed on a thread of its own. None when the ranking cannot be
// reproduced here: more than four phrases, a match without a known size, or counts too large to
// pack.
Result<std::optional<std::vector<FtsRankGroup>>, LibraryError> fts_rank_groups(
    std::span<db::Connection* const> connections, const std::string& expression, const FtsDocLengths& lengths);

// The same groups from the index's own bm25 of every match.
Result<std::vector<FtsRankGroup>, LibraryError> fts_engine_rank_groups(db::Connection& connection,
                                                                       const std::string& expression);

}  // namespace quillory
