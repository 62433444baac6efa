// The clock row `sync_clock`: ticks and receives, inside the caller's transaction.
#include <algorithm>

#include "core/oplog/hlc.h"
#include "core/library/library_sql.h"

namespace quillory {
namespace {

std::uint32_t saturating_next(std::uint32_t counter) { return counter == kHlcMaxCounter ? counter : counter + 1; }

std::uint64_t unsigned_now(std::int64_t now_ms) { return now_ms < 0 ? 0 : static_cast<std::uint64_t>(now_ms); }

}  // namespace

Result<Hlc, LibraryError> store_clock_get(db::Connection& connection, const Uuid& device) {
  auto query = library_sql::prepare(connection, "SELECT wall_ms, counter FROM sync_clock WHERE id = 1");
  if (!query) return make_unexpected(query.error());
  auto row = library_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  if (!*row) return make_unexpected(LibraryError::database("the clock row of the op log is missing"));
  const auto counter = query->column_int64(1);
  if (counter < 0 || counter > std::int64_t{kHlcMaxCounter}) {
    return make_unexpected(LibraryError::database("the counter of the op log clock is out of range"));
  }
  return Hlc{library_sql::read_unsigned(query->column_int64(0)), static_cast<std::uint32_t>(counter), device};
}

Status<LibraryError> store_clock_set(db::Connection& connection, const Hlc& hlc) {
  auto update = library_sql::prepare(connection, "UPDATE sync_clock SET wall_ms = ?1, counter = ?2 WHERE id = 1");
  if (!update) return make_unexpected(update.error());
  if (auto b = library_sql::check(update->bind_int64(1, library_sql::clamp_to_signed(hlc.wall_ms))); !b) return b;
  if (auto b = library_sql::check(update->bind_int64(2, hlc.counter)); !b) return b;
  return library_sql::check(update->run());
}

Result<Hlc, LibraryError> hlc_tick(db::Connection& connection, const Uuid& device, std::int64_t now_ms) {
  auto stored = store_clock_get(connection, device);
  if (!stored) return make_unexpected(stored.error());
  const auto now = unsigned_now(now_ms);
  Hlc next = *stored;
  if (now > stored->wall_ms) {
    next.wall_ms = now;
    next.counter = 0;
  } else if (stored->counter < kHlcMaxCounter) {
    next.counter = stored->counter + 1;
  } else if (stored->wall_ms < kHlcMaxWallMs) {
    // A used-up counter must not repeat a stamp (the second change of a field would lose to
    // the first): borrow the next millisecond instead.
    next.wall_ms = stored->wall_ms + 1;
    next.counter = 0;
  } else {
    return make_unexpected(LibraryError::database("the op log clock has reached its largest stamp"));
  }
  if (auto written = store_clock_set(connection, next); !written) return make_unexpected(written.error());
  return next;
}

Status<LibraryError> hlc_receive(db::Connection& connection, const Uuid& device, std::span<const Hlc> received,
                                 std::int64_t now_ms) {
  auto stored = store_clock_get(connection, device);
  if (!stored) return make_unexpected(stored.error());
  const auto now = unsigned_now(now_ms);
  Hlc local = *stored;
  for (const Hlc& remote : received) {
    if (hlc_too_far_ahead(remote, now_ms)) continue;
    const auto wall = std::max({local.wall_ms, remote.wall_ms, now});
    std::uint32_t counter = 0;
    if (wall == local.wall_ms && wall == remote.wall_ms) {
      counter = saturating_next(std::max(local.counter, remote.counter));
    } else if (wall == local.wall_ms) {
      counter = saturating_next(local.counter);
    } else if (wall == remote.wall_ms) {
      counter = saturating_next(remote.counter);
    }
    local.wall_ms = wall;
    local.counter = counter;
  }
  return store_clock_set(connection, local);
}

}  // namespace quillory
