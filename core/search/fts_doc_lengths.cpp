#include "core/search/fts_doc_lengths.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "core/library/library_sql.h"
#include "core/assets/snapshot_workers.h"

namespace quillory {
namespace {

// Two libraries open at once is already unusual; each copy costs four bytes per asset.
constexpr std::size_t kKeptCatalogues = 2;
// Sizes of rowids beyond this are not kept (rowids are allocated densely, so only a damaged map
// gets here).
constexpr std::int64_t kMostRowids = std::int64_t{1} << 27;

struct LogState {
  std::string epoch;
  std::optional<std::int64_t> first;
  std::optional<std::int64_t> last;
};

struct Kept {
  std::filesystem::path catalogue;
  std::string epoch;
  std::int64_t seq = 0;  // the last change the counts include
  FtsDocLengths lengths;
  std::uint64_t last_use = 0;
  bool loaded = false;
};

// The stored sizes are one varint per column (SQLite's big-endian form, up to nine bytes); the
// entry's length is their sum, as the index totals it. None for a value it could not have written.
std::uint32_t entry_length(std::span<const std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  std::uint64_t total = 0;
  std::size_t at = 0;
  while (at < size) {
    std::uint64_t value = 0;
    for (int n = 0;; ++n) {
      if (at == size) return kUnknownLength;
      const std::uint8_t byte = bytes[at++];
      if (n == 8) {
        value = (value << 8) | byte;
        break;
      }
      value = (value << 7) | (byte & 0x7f);
      if ((byte & 0x80) == 0) break;
    }
    total += value;
    if (value > 0x7fffffff || total > 0x7fffffff) return kUnknownLength;
  }
  return static_cast<std::uint32_t>(total);
}

std::string blob_text(const std::vector<std::uint8_t>& blob) { return std::string(blob.begin(), blob.end()); }

Result<LogState, LibraryError> log_state(db::Connection& connection) {
  auto statement = library_sql::prepare_bound(
      connection,
      "SELECT (SELECT epoch FROM assets_fts_epoch WHERE id = 1), (SELECT MIN(seq) FROM assets_fts_changes), "
      "(SELECT MAX(seq) FROM assets_fts_changes)",
      {});
  if (!statement) return make_unexpected(statement.error());
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(row.error());
  LogState state;
  state.epoch = blob_text(statement->column_blob(0));
  if (!statement->column_is_null(1)) state.first = statement->column_int64(1);
  if (!statement->column_is_null(2)) state.last = statement->column_int64(2);
  return state;
}

// Sets the counts of the rows the statement yields (rowid, stored sizes or NULL for no entry).
Status<LibraryError> apply_rows(db::Statement& statement, FtsDocLengths& lengths) {
  for (;;) {
    auto more = library_sql::step(statement);
    if (!more) return make_unexpected(more.error());
    if (!*more) return {};
    const std::int64_t rowid = statement.column_int64(0);
    // Not kept: a match of it is left to the index's own ranking.
    if (rowid < 0 || rowid >= kMostRowids) continue;
    const auto at = static_cast<std::size_t>(rowid);
    if (at >= lengths.size()) lengths.resize(std::max(at + 1, lengths.size() + lengths.size() / 4), kUnknownLength);
    if (statement.column_is_null(1)) {
      lengths[at] = kUnknownLength;
    } else {
      lengths[at] = entry_length(statement.column_blob_view(1));
    }
  }
}

Result<std::int64_t, LibraryError> largest_rowid(db::Connection& connection) {
  auto statement = library_sql::prepare_bound(connection, "SELECT COALESCE(MAX(id), 0) FROM assets_fts_docsize", {});
  if (!statement) return make_unexpected(statement.error());
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(row.error());
  return statement->column_int64(0);
}

// Every size, each connection reading one stretch of rowids.
Status<LibraryError> load_all(std::span<db::Connection* const> connections, FtsDocLengths& lengths) {
  auto largest = largest_rowid(*connections.front());
  if (!largest) return make_unexpected(largest.error());
  const std::int64_t size = std::min(*largest + 1, kMostRowids);
  lengths.assign(static_cast<std::size_t>(size), kUnknownLength);
  const auto parts = static_cast<std::int64_t>(connections.size());
  std::vector<Status<LibraryError>> done(connections.size());
  // The stretches lie within the sizes made above, so no part grows them.
  run_on_threads(connections.size(), [&](std::size_t i) {
    const auto part = static_cast<std::int64_t>(i);
    auto statement = library_sql::prepare_bound(*connections[i],
                                                "SELECT id, sz FROM assets_fts_docsize WHERE id >= ?1 AND id < ?2",
                                                {size * part / parts, size * (part + 1) / parts});
    done[i] = statement ? apply_rows(*statement, lengths) : Status<LibraryError>(make_unexpected(statement.error()));
  });
  for (auto& part : done) {
    if (!part) return part;
  }
  return {};
}

Status<LibraryError> load_changes(db::Connection& connection, std::int64_t after, FtsDocLengths& lengths) {
  auto statement = library_sql::prepare_bound(connection,
                                              "SELECT c.fts_rowid, d.sz FROM assets_fts_changes c "
                                              "LEFT JOIN assets_fts_docsize d ON d.id = c.fts_rowid WHERE c.seq > ?1",
                                              {after});
  if (!statement) return make_unexpected(statement.error());
  return apply_rows(*statement, lengths);
}

// Brings the counts to the snapshot's log; read whole unless every change since is still logged.
Status<LibraryError> catch_up(std::span<db::Connection* const> connections, Kept& kept) {
  db::Connection& connection = *connections.front();
  auto state = log_state(connection);
  if (!state) return make_unexpected(state.error());
  const std::int64_t last = state->last.value_or(0);
  const bool continues = kept.loaded && kept.epoch == state->epoch && last >= kept.seq &&
                         (last == kept.seq || (state->first && *state->first <= kept.seq + 1));
  kept.loaded = false;  // until the counts are whole again
  auto done = continues ? load_changes(connection, kept.seq, kept.lengths) : load_all(connections, kept.lengths);
  if (!done) return done;
  kept.epoch = std::move(state->epoch);
  kept.seq = last;
  kept.loaded = true;
  return {};
}

class LengthsCache {
 public:
  Status<LibraryError> use(std::span<db::Connection* const> connections, const std::filesystem::path& catalogue,
                           const std::function<Status<LibraryError>(const FtsDocLengths&)>& use) {
    std::lock_guard guard(mutex_);
    Kept& kept = slot(catalogue);
    kept.last_use = ++uses_;
    if (auto current = catch_up(connections, kept); !current) return current;
    return use(kept.lengths);
  }

 private:
  Kept& slot(const std::filesystem::path& catalogue) {
    auto same = std::find_if(kept_.begin(), kept_.end(), [&](const auto& k) { return k->catalogue == catalogue; });
    if (same != kept_.end()) return **same;
    if (kept_.size() == kKeptCatalogues) {
      kept_.erase(std::min_element(kept_.begin(), kept_.end(),
                                   [](const auto& a, const auto& b) { return a->last_use < b->last_use; }));
    }
    kept_.push_back(std::make_unique<Kept>());
    kept_.back()->catalogue = catalogue;
    return *kept_.back();
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<Kept>> kept_;
  std::uint64_t uses_ = 0;
};

LengthsCache& cache() {
  static LengthsCache instance;
  return instance;
}

}  // namespace

Result<FtsIndexMark, LibraryError> fts_index_mark(db::Connection& connection) {
  auto state = log_state(connection);
  if (!state) return make_unexpected(state.error());
  return FtsIndexMark{std::move(state->epoch), state->last.value_or(0)};
}

Status<LibraryError> with_fts_doc_lengths(std::span<db::Connection* const> connections,
                                          const std::filesystem::path& catalogue,
                                          const std::function<Status<LibraryError>(const FtsDocLengths&)>& use) {
  return cache().use(connections, catalogue, use);
}

}  // namespace quillory
