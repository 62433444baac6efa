/*
 * Creates albums and changes single album fields by journaling operations instead of writing the
 * albums table. Each call takes its journal clock first, then opens one write transaction in which
 * it reads what it depends on and records its operations. An error from any step is returned out
 * of the transaction callback.
 */
#include "core/albums/album_lifecycle.h"

#include <limits>

#include "core/albums/albums.h"
#include "core/library/library.h"
#include "core/oplog/oplog.h"

namespace quillory {
namespace {

constexpr std::int64_t kLargestOrder = std::numeric_limits<std::int64_t>::max();

// One more than the highest order ever given. Orders are the user's to set, up to the largest
// integer; once it is taken, the highest order still free below it, so a new album always gets
// a valid order of its own.
Result<std::int64_t, LibraryError> next_sort_order(db::Connection& connection) {
  auto orders = library_sql::prepare(
      connection, "SELECT DISTINCT sort_order FROM albums WHERE sort_order IS NOT NULL ORDER BY sort_order DESC");
  if (!orders) return make_unexpected(orders.error());
  // The highest order not yet seen as taken, while walking down from the top. With the largest
  // integer M, M-1 and 5 taken, it goes M, M-1, M-2, and since 5 lies below that, M-2 is returned.
  // With 7 on top the first row already answers 8, and an empty table gives 0.
  std::int64_t free = kLargestOrder;
  for (bool first = true;; first = false) {
    auto row = library_sql::step(*orders);
    if (!row) return make_unexpected(row.error());
    if (!*row) return first ? 0 : free;
    const std::int64_t taken = orders->column_int64(0);
    if (first && taken < kLargestOrder) return taken + 1;
    if (taken < free) return free;
    free = taken - 1;
  }
}

}  // namespace

Result<Album, LibraryError> album_create(const Library& library, const std::string& name,
                                         const std::optional<std::string>& rule_json, std::int64_t created_at_ms) {
  const Uuid id = Uuid::new_v4();
  const JournalClock clock = journal_clock(library);
  return in_write_transaction(library.pool, [&](db::Transaction& transaction) -> Result<Album, LibraryError> {
    auto order = next_sort_order(transaction.connection());
    if (!order) return make_unexpected(order.error());
    const auto journal = [&](OpField field, OpValue value) {
      return journal_record_op(transaction, clock, AlbumKey{id}, field, std::move(value));
    };
    if (auto done = journal(OpField::AlbumName, name); !done) return make_unexpected(done.error());
    if (auto done = journal(OpField::AlbumSortOrder, *order); !done) return make_unexpected(done.error());
    if (auto done = journal(OpField::AlbumCreatedAt, created_at_ms); !done) return make_unexpected(done.error());
    // The presence of a rule alone makes the album smart: even an empty text is journaled and
    // gives AlbumKind::Smart.
    if (rule_json) {
      if (auto done = journal(OpField::AlbumRules, *rule_json); !done) return make_unexpected(done.error());
    }
    // Built from the values just journaled, not read back; a new album has no cover and no
    // members.
    return Album{id,       name, rule_json ? AlbumKind::Smart : AlbumKind::Manual, std::nullopt, *order, created_at_ms,
                 rule_json, 0};
  });
}

Status<LibraryError> album_journal_field(const Library& library, const Uuid& album_id, OpField field, OpValue value) {
  const JournalClock clock = journal_clock(library);
  return in_write_transaction(library.pool, [&](db::Transaction& transaction) -> Status<LibraryError> {
    auto live = album_exists(transaction.connection(), album_id);
    if (!live) return make_unexpected(live.error());
    // Nothing is journaled, and the caller cannot tell this success from a real change.
    if (!*live) return {};
    return journal_record_op(transaction, clock, AlbumKey{album_id}, field, std::move(value));
  });
}

}  // namespace quillory
