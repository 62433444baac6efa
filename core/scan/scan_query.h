#pragma once
// What the text and tag passes share in the catalogue: the optional import-time bound on the
// assets they pick up, counts read as 32-bit numbers, and asset ids read back from candidates.
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"

namespace quillory {

// " AND imported_at >= ?N" when a since time is given, else nothing.
std::string scan_since_filter(const std::optional<std::int64_t>& since, int placeholder);

// Runs a COUNT statement (the since time, when given, bound to ?1). Negative or larger than 32
// bits reads as 0. The error is the database's message.
Result<std::uint32_t, std::string> scan_count(const db::Pool& pool, const std::string& sql,
                                              const std::optional<std::int64_t>& since);

// Sets one text status column of one asset: UPDATE assets SET <column> = ?1 WHERE id = ?2.
Status<std::string> scan_status_write(db::Connection& connection, const char* column, std::string_view status,
                                      const Uuid& asset_id);

// Why a candidate row could not be read.
struct CandidateReadError {
  bool bad_id = false;  // else a missing column or a value of another type
  std::string text;     // the id that did not parse, or the database's message
};

// Column `index` of the current row as a text (NULL or another type fails).
Result<std::string, CandidateReadError> candidate_text(const db::Statement& row, int index, const char* name);
// The same parsed as a UUID.
Result<Uuid, CandidateReadError> candidate_id(const db::Statement& row, int index);

}  // namespace quillory
