/*
 * Groups a full-text expression's matches by bm25 rank while sparing the index its per-match size
 * lookup. The rowids are cut into one stretch per connection, and each stretch runs a query whose
 * WHERE clause calls back into this code for a match. The callback finds its state through a bound
 * pointer and files the rowid under a key packed from entry length and phrase counts. Once the
 * threads finish, the stretches are merged and one rank is computed per key. A callback that
 * cannot reproduce the ranking stops its scan, which turns the whole answer into an empty
 * optional.
 */
#include "core/search/fts_rank.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "core/library/library_sql.h"
#include "core/assets/snapshot_workers.h"
#include "core/search/rank_classes.h"

namespace quillory {
namespace {

// The function the index calls for each match; its last argument points at the scan.
constexpr const char* kRankFunction = "quillory_rank_class";
// SQLite hands the bound pointer back only when the type string matches the one given at binding,
// so scan_part and rank_class share this constant.
constexpr const char* kScanPointer = "quillory_fts_rank_scan";
constexpr std::string_view kRankScan =
    "SELECT count(*) FROM assets_fts WHERE assets_fts MATCH ?1 AND rowid >= ?3 AND rowid < ?4 AND "
    "quillory_rank_class(assets_fts, ?2)";

// A class key packs the entry's size and each phrase's instance count.
constexpr int kMostPhrases = 4;
// The key is exactly full: 24 length bits + 4 phrases * 10 count bits = 64. Widening one field
// means narrowing another or allowing fewer phrases.
constexpr int kLengthBits = 24;
constexpr int kCountBits = 10;
constexpr std::uint64_t kLengthMask = (std::uint64_t{1} << kLengthBits) - 1;
constexpr std::uint64_t kCountMask = (std::uint64_t{1} << kCountBits) - 1;

// The constants of the index's bm25.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;

// The state of one connection's listing, written by the callback during the steps of that
// connection's statement. Only the flag behind hits_claimed is shared between threads. After the
// scans, one of these also holds the merged result.
struct RankScan {
  const FtsDocLengths* lengths = nullptr;
  bool started = false;
  bool stopped = false;  // the ranking cannot be reproduced here
  int phrases = 0;
  sqlite3_int64 rows = 0;    // entries in the index
  sqlite3_int64 tokens = 0;  // tokens in the index
  std::array<sqlite3_int64, kMostPhrases> hits{};  // entries matching each phrase alone
  // Of the parts of one listing, the first to meet a match counts each phrase's entries.
  std::atomic<bool>* hits_claimed = nullptr;
  // Marks the one part whose hits array was filled, so the merge knows which to take. It stays
  // false for a lone phrase.
  bool counted_hits = false;
  sqlite3_int64 matched = 0;
  RankClasses classes;
};

// xQueryPhrase calls this once per entry containing the phrase; returning SQLITE_OK lets it go on
// to the next.
int count_hit(const Fts5ExtensionApi*, Fts5Context*, void* hits) {
  ++*static_cast<sqlite3_int64*>(hits);
  return SQLITE_OK;
}

// Runs at a scan's first match, because the FTS5 context exists only inside a callback. Returning
// false makes the caller stop the scan.
bool start(RankScan& scan, const Fts5ExtensionApi* api, Fts5Context* fts) {
  scan.phrases = api->xPhraseCount(fts);
  if (scan.phrases < 1 || scan.phrases > kMostPhrases) return false;
  if (api->xRowCount(fts, &scan.rows) != SQLITE_OK || api->xColumnTotalSize(fts, -1, &scan.tokens) != SQLITE_OK) {
    return false;
  }
  // A lone phrase's matches are the query's, counted as they come.
  if (scan.phrases == 1 || scan.hits_claimed->exchange(true)) return true;
  // xQueryPhrase walks the whole index rather than this part's stretch, so the counts of one part
  // hold for all of them and repeating the walk elsewhere would be wasted.
  for (int p = 0; p < scan.phrases; ++p) {
    if (api->xQueryPhrase(fts, p, &scan.hits[static_cast<std::size_t>(p)], count_hit) != SQLITE_OK) return false;
  }
  scan.counted_hits = true;
  return true;
}

// Files one match under its class key. The checks come before the add, so a match that is refused
// leaves no trace in the classes.
bool take(RankScan& scan, const Fts5ExtensionApi* api, Fts5Context* fts) {
  if (!scan.started) {
    if (!start(scan, api, fts)) return false;
    scan.started = true;
  }
  const sqlite3_int64 rowid = api->xRowid(fts);
  if (rowid < 0 || static_cast<std::uint64_t>(rowid) >= scan.lengths->size()) return false;
  const std::uint64_t length = (*scan.lengths)[static_cast<std::size_t>(rowid)];
  if (length > kLengthMask) return false;  // kUnknownLength among them
  int instances = 0;
  if (api->xInstCount(fts, &instances) != SQLITE_OK) return false;
  std::array<std::uint64_t, kMostPhrases> counts{};
  // With one phrase the total number of instances is already that phrase's count, so the instances
  // need not be visited.
  if (scan.phrases == 1) {
    counts[0] = static_cast<std::uint64_t>(instances);
  } else {
    for (int i = 0; i < instances; ++i) {
      int phrase = 0;
      int column = 0;
      int offset = 0;
      if (api->xInst(fts, i, &phrase, &column, &offset) != SQLITE_OK || phrase < 0 || phrase >= scan.phrases) {
        return false;
      }
      ++counts[static_cast<std::size_t>(phrase)];
    }
  }
  // The length sits in the low 24 bits and phrase p starts at bit 24 + 10 * p. Length 12 with
  // counts 3 and 1 gives 12 | 3 << 24 | 1 << 34.
  std::uint64_t key = length;
  for (int p = 0; p < scan.phrases; ++p) {
    const std::uint64_t count = counts[static_cast<std::size_t>(p)];
    // A count above 1023 would spill into the next phrase's bits and mix up unrelated classes.
    if (count > kCountMask) return false;
    key |= count << (kLengthBits + kCountBits * p);
  }
  scan.classes.add(key, rowid);
  ++scan.matched;
  return true;
}

void rank_class(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int count,
                sqlite3_value** values) {
  // FTS5 leaves the table argument out of the values, so the scan pointer, ?2 in the query,
  // arrives as the only one.
  auto* scan = count == 1 ? static_cast<RankScan*>(sqlite3_value_pointer(values[0], kScanPointer)) : nullptr;
  bool taken = false;
  if (scan != nullptr && !scan->stopped) {
    try {
      taken = take(*scan, api, fts);
    } catch (...) {
      taken = false;  // nothing may unwind through SQLite
    }
  }
  if (!taken) {
    // The error result makes the running step fail; the flag lets scan_part tell this deliberate
    // stop from a database error.
    if (scan != nullptr) scan->stopped = true;
    sqlite3_result_error(context, "the full-text ranking stopped", -1);
    return;
  }
  sqlite3_result_int(context, 0);  // the match is not counted, so nothing more is done with it
}

LibraryError engine_error(db::Connection& connection, int rc) { return LibraryError(connection.error(rc)); }

// Fetches the FTS5 API in the way SQLite documents: stepping "SELECT fts5(?1)" writes the API's
// address through the bound pointer. The function then stays registered for that connection.
Status<LibraryError> register_rank_function(db::Connection& connection) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(connection.handle(), "SELECT fts5(?1)", -1, &raw, nullptr);
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
  fts5_api* api = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_bind_pointer(raw, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
  if (rc == SQLITE_OK && sqlite3_step(raw) != SQLITE_ROW) rc = sqlite3_errcode(connection.handle());
  if (rc != SQLITE_OK) return make_unexpected(engine_error(connection, rc));
  if (api == nullptr || api->iVersion < 2) {
    return make_unexpected(LibraryError::database("the full-text engine takes no ranking function"));
  }
  rc = api->xCreateFunction(api, kRankFunction, nullptr, rank_class, nullptr);
  if (rc != SQLITE_OK) return make_unexpected(engine_error(connection, rc));
  return {};
}

using RawStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// The scan's statement; the function is registered on the connection the first time it is missing.
Result<RawStatement, LibraryError> prepare_scan(db::Connection& connection) {
  // Any failed first prepare leads to a registration and one retry; a second failure is returned
  // as the error.
  for (int attempt = 0;; ++attempt) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(connection.handle(), kRankScan.data(), static_cast<int>(kRankScan.size()),
                                      &raw, nullptr);
    RawStatement statement(raw, sqlite3_finalize);
    if (rc == SQLITE_OK) return statement;
    if (attempt == 1) return make_unexpected(engine_error(connection, rc));
    if (auto registered = register_rank_function(connection); !registered) {
      return make_unexpected(registered.error());
    }
  }
}

// Best rank first, equal ranks joined.
std::vector<FtsRankGroup> joined(std::vector<FtsRankGroup> groups) {
  // Ranks are negated scores, so ascending order puts the best first: -2.5 comes before -1.1.
  std::sort(groups.begin(), groups.end(), [](const FtsRankGroup& a, const FtsRankGroup& b) { return a.rank < b.rank; });
  std::vector<FtsRankGroup> out;
  for (FtsRankGroup& group : groups) {
    // Different keys can compute to the same double. Sorting made such groups neighbours, so
    // comparing with the last one kept is enough.
    if (!out.empty() && out.back().rank == group.rank) {
      out.back().rowids.insert(out.back().rowids.end(), group.rowids.begin(), group.rowids.end());
    } else {
      out.push_back(std::move(group));
    }
  }
  return out;
}

// The index's bm25, term by term as it computes it.
std::vector<FtsRankGroup> ranked(RankScan& scan) {
  // A lone phrase takes its hits from the match count, so the parts' counts must be summed before
  // this runs.
  if (scan.phrases == 1) scan.hits[0] = scan.matched;
  const double average = static_cast<double>(scan.tokens) / static_cast<double>(scan.rows);
  std::array<double, kMostPhrases> idf{};
  for (std::size_t p = 0; p < static_cast<std::size_t>(scan.phrases); ++p) {
    // With 1000 entries and 10 hits this is ln(990.5 / 10.5), about 4.55. At 500 hits it reaches
    // 0, and the next line puts 1e-6 in place of a value that is zero or negative.
    double value = std::log((scan.rows - scan.hits[p] + 0.5) / (scan.hits[p] + 0.5));
    if (value <= 0.0) value = 1e-6;
    idf[p] = value;
  }
  std::vector<FtsRankGroup> groups;
  groups.reserve(scan.classes.size());
  for (auto& [key, rowids] : scan.classes.entries()) {
    const auto length = static_cast<double>(key & kLengthMask);
    double score = 0.0;
    for (int p = 0; p < scan.phrases; ++p) {
      const auto frequency = static_cast<double>((key >> (kLengthBits + kCountBits * p)) & kCountMask);
      // Two instances in an entry of average length give 2 * 2.2 / (2 + 1.2) = 1.375 times the
      // idf; a longer entry raises the divisor and scores less. Regrouping the arithmetic could
      // change the last bits and break equality with the index's own ranks.
      score += idf[static_cast<std::size_t>(p)] *
               ((frequency * (kK1 + 1.0)) / (frequency + kK1 * (1 - kB + kB * length / average)));
    }
    groups.push_back(FtsRankGroup{-1.0 * score, std::move(rowids)});
  }
  return joined(std::move(groups));
}

// One stretch of rowids listed on one connection.
struct Part {
  // The running statement holds this member's address, so a Part must not move until its scan is
  // over.
  RankScan scan;
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::optional<LibraryError> error;
};

// Runs on a worker thread and leaves its outcome in the part: an error, a stopped scan or filled
// classes.
void scan_part(db::Connection& connection, const std::string& expression, Part& part) {
  auto statement = prepare_scan(connection);
  if (!statement) {
    part.error = statement.error();
    return;
  }
  sqlite3_stmt* raw = statement->get();
  // SQLITE_STATIC keeps the caller's bytes without a copy, so the expression must outlive the
  // statement, which is local here.
  int rc = sqlite3_bind_text64(raw, 1, expression.data(), expression.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (rc == SQLITE_OK) rc = sqlite3_bind_pointer(raw, 2, static_cast<void*>(&part.scan), kScanPointer, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int64(raw, 3, part.from);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int64(raw, 4, part.to);
  if (rc == SQLITE_OK) {
    // The only row is the count, which is ignored; the results gather in the scan while stepping.
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    }
  }
  if (!part.scan.stopped && rc != SQLITE_DONE) part.error = engine_error(connection, rc);
}

}  // namespace

Result<std::optional<std::vector<FtsRankGroup>>, LibraryError> fts_rank_groups(
    std::span<db::Connection* const> connections, const std::string& expression, const FtsDocLengths& lengths) {
  std::vector<Part> parts(connections.size());
  std::atomic<bool> hits_claimed{false};
  const auto size = static_cast<std::int64_t>(lengths.size());
  const auto count = static_cast<std::int64_t>(parts.size());
  // With 1000 sizes and 3 connections the cuts fall at 333 and 666. Each part includes its lower
  // bound and excludes its upper one, so neighbours do not list a match twice.
  for (std::int64_t i = 0; i < count; ++i) {
    Part& part = parts[static_cast<std::size_t>(i)];
    part.scan.lengths = &lengths;
    part.scan.hits_claimed = &hits_claimed;
    // The outer parts are open-ended, so a match past the known sizes stops the ranking.
    part.from = i == 0 ? std::numeric_limits<std::int64_t>::min() : size * i / count;
    part.to = i == count - 1 ? std::numeric_limits<std::int64_t>::max() : size * (i + 1) / count;
  }
  run_on_threads(parts.size(), [&](std::size_t i) { scan_part(*connections[i], expression, parts[i]); });
  for (Part& part : parts) {
    if (part.error) return make_unexpected(std::move(*part.error));
  }
  for (Part& part : parts) {
    if (part.scan.stopped) return std::optional<std::vector<FtsRankGroup>>();
  }
  RankScan whole;
  for (Part& part : parts) {
    // A part without matches never read the index's totals, so its zeros must not become the base
    // of the merge.
    if (!part.scan.started) continue;
    if (!whole.started) {
      // The first started part supplies phrases, rows and tokens, which are the same in the others
      // because they read one snapshot.
      whole = std::move(part.scan);
      continue;
    }
    whole.matched += part.scan.matched;
    if (part.scan.counted_hits) whole.hits = part.scan.hits;
    for (const auto& [key, rowids] : part.scan.classes.entries()) whole.classes.add_all(key, rowids);
  }
  // No match at all is a valid, empty ranking, unlike the empty optional above.
  if (!whole.started) return std::optional<std::vector<FtsRankGroup>>(std::vector<FtsRankGroup>());
  return std::optional<std::vector<FtsRankGroup>>(ranked(whole));
}

Result<std::vector<FtsRankGroup>, LibraryError> fts_engine_rank_groups(db::Connection& connection,
                                                                       const std::string& expression) {
  auto statement = library_sql::prepare_bound(
      connection, "SELECT rowid, bm25(assets_fts) FROM assets_fts WHERE assets_fts MATCH ?1",
      {std::string_view(expression)});
  if (!statement) return make_unexpected(statement.error());
  // The map's ascending keys give best rank first and join equal ranks, as joined does for the
  // other path.
  std::map<double, std::vector<std::int64_t>> by_rank;
  for (;;) {
    auto more = library_sql::step(*statement);
    if (!more) return make_unexpected(more.error());
    if (!*more) break;
    by_rank[statement->column_double(1)].push_back(statement->column_int64(0));
  }
  std::vector<FtsRankGroup> groups;
  for (auto& [rank, rowids] : by_rank) groups.push_back(FtsRankGroup{rank, std::move(rowids)});
  return groups;
}

}  // namespace quillory
