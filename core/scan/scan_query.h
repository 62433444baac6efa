#pragma once
// What the text and tag passes share in the catalogue: their error, the optional import-time
// bound on the assets they pick up, counts read as 32-bit numbers, an asset's status, candidate
// rows and their asset ids, and the one transaction a result is stored in.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/db/sql.h"
#include "core/db/transaction.h"
#include "core/library/library_error.h"

namespace quillory {

struct CandidateReadError;

// The error of the text and tag indexers.
struct ScanIndexError {
  enum class Kind { Database, Library, BadAssetId, BadQuad };
  Kind kind = Kind::Database;
  std::string text;      // the database's message, the id that did not parse, the pool's reason
  LibraryError library;  // Library only
  std::string asset;     // BadQuad: the asset and the line whose stored quad does not read
  std::int64_t line = 0;

  ScanIndexError() = default;
  ScanIndexError(Kind kind_, std::string text_, LibraryError library_ = {}, std::string asset_ = {}, std::int64_t line_ = 0)
      : kind(kind_), text(std::move(text_)), library(std::move(library_)), asset(std::move(asset_)), line(line_) {}
  // A database failure: Database with the error's text.
  explicit ScanIndexError(const db::DbError& error) : ScanIndexError(Kind::Database, error.text()) {}

  std::string message() const;
  static ScanIndexError database(std::string text) { return {Kind::Database, std::move(text)}; }
  static ScanIndexError of_library(LibraryError error) { return {Kind::Library, {}, std::move(error)}; }
  static ScanIndexError bad_asset_id(std::string id) { return {Kind::BadAssetId, std::move(id)}; }
  static ScanIndexError of_candidate(CandidateReadError error);
};

// " AND imported_at >= ?N" when a since time is given, else nothing.
std::string scan_since_filter(const std::optional<std::int64_t>& since, int placeholder);

// Runs a COUNT statement (the since time, when given, bound to ?1). Negative or larger than 32
// bits reads as 0. The error is the database's message.
Result<std::uint32_t, std::string> scan_count(const db::Pool& pool, const std::string& sql,
                                              const std::optional<std::int64_t>& since);

// Sets one text status column of one asset: UPDATE assets SET <column> = ?1 WHERE id = ?2.
Status<ScanIndexError> scan_status_write(db::Connection& connection, const char* column, std::string_view status,
                                         const Uuid& asset_id);
// The same on a connection of the pool.
Status<ScanIndexError> scan_status_write(const db::Pool& pool, const char* column, std::string_view status,
                                         const Uuid& asset_id);

// A pass's status column and the word of each value of its status enumeration, in its order.
template <class Enum>
struct ScanStatusColumn {
  const char* name;
  std::array<std::string_view, 4> words;
  std::string_view word(Enum status) const { return words.at(static_cast<std::size_t>(status)); }
};

// Sets a pass's status of one asset, on a connection or on one of the pool's.
template <class Enum, class Database>
Status<ScanIndexError> scan_status_set(Database& database, const ScanStatusColumn<Enum>& column, const Uuid& asset_id,
                                       Enum status) {
  return scan_status_write(database, column.name, column.word(status), asset_id);
}

// Why a candidate row could not be read.
struct CandidateReadError {
  bool bad_id = false;  // else a missing column or a value of another type
  std::string text;     // the id that did not parse, or the database's message
};

// Column `index` of the current row as a text (NULL or another type fails).
Result<std::string, CandidateReadError> candidate_text(const db::Statement& row, int index, const char* name);
// The same parsed as a UUID.
Result<Uuid, CandidateReadError> candidate_id(const db::Statement& row, int index);

// Runs a candidate SELECT (the limit bound to ?1, the since time, when given, to ?2) and hands
// each row to `take` until the rows end or one fails; the database's failures come back with
// bad_id false.
Status<CandidateReadError> scan_candidate_rows(const db::Pool& pool, const std::string& sql, std::uint32_t limit,
                                               const std::optional<std::int64_t>& since,
                                               const std::function<Status<CandidateReadError>(const db::Statement&)>& take);

// The same, each row read into a candidate; the first row that does not read fails the batch.
template <class Candidate>
Result<std::vector<Candidate>, CandidateReadError> scan_candidates(
    const db::Pool& pool, const std::string& sql, std::uint32_t limit, const std::optional<std::int64_t>& since,
    Result<Candidate, CandidateReadError> (*read)(const db::Statement&)) {
  std::vector<Candidate> candidates;
  auto stepped = scan_candidate_rows(pool, sql, limit, since, [&](const db::Statement& row) -> Status<CandidateReadError> {
    auto candidate = read(row);
    if (!candidate) return make_unexpected(std::move(candidate.error()));
    candidates.push_back(std::move(*candidate));
    return {};
  });
  if (!stepped) return make_unexpected(std::move(stepped.error()));
  return candidates;
}

// Runs `write` on one connection of the pool inside one transaction, committed when `write`
// succeeds; the pool's and the transaction's own failures become Error::database(text).
template <class Error, class Write>
Status<Error> scan_store_in_transaction(const db::Pool& pool, Write write) {
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(Error::database(connection.error().text()));
  auto transaction = db::Transaction::begin(**connection);
  if (!transaction) return make_unexpected(Error::database(transaction.error().text()));
  if (Status<Error> written = write(**connection); !written) return written;
  if (auto committed = transaction->commit(); !committed) return make_unexpected(Error::database(committed.error().text()));
  return {};
}

}  // namespace quillory
