/*
 * Changes membership, member order and cover by journaling operations, each command inside one
 * write transaction that also holds its reads. album_add_assets and album_remove_assets skip ids
 * that do not apply and return a count, while album_set_position and album_set_cover go through
 * member_change, which insists on a present member. Member operations name the photo by content
 * hash, so asset ids are resolved to hashes first. Placing a member journals one new key, made
 * from its neighbours' keys, and leaves the other members' keys untouched.
 */
#include "core/albums/album_membership.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/albums/albums.h"
#include "core/albums/position_key.h"
#include "core/library/library.h"
#include "core/oplog/oplog.h"
#include "core/oplog/store.h"

namespace quillory {
namespace {

struct Placed {
  std::string asset_id;
  std::string position;
};

// Past the end there is no key, which stands for an open upper bound. The view points into order,
// so the vector must stay alive and unchanged while the view is used.
std::optional<std::string_view> key_of(const std::vector<Placed>& order, std::size_t at) {
  if (at >= order.size()) return std::nullopt;
  return order[at].position;
}

// The greatest key among all present members, those whose asset is not here included.
Result<std::optional<std::string>, LibraryError> last_position(db::Connection& connection, const std::string& album) {
  // MAX without grouping gives one row even for an empty album; its NULL means that the first key
  // has no lower bound.
  auto query = library_sql::prepare_bound(connection,
                                          "SELECT MAX(position) FROM album_members WHERE album_id = ?1 AND present = 1",
                                          {std::string_view(album)});
  if (!query) return make_unexpected(query.error());
  auto row = library_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<std::string>{};
  return query->column_optional_text(0);
}

// The album's live members that this computer has, in album order.
Result<std::vector<Placed>, LibraryError> live_order(db::Connection& connection, const std::string& album) {
  auto query = library_sql::prepare_bound(connection,
                                          "SELECT a.id, m.position FROM album_members m "
                                          "JOIN assets a ON a.original_hash = m.asset_hash "
                                          "WHERE m.album_id = ?1 AND m.present = 1 AND a.deleted_at IS NULL "
                                          "ORDER BY m.position ASC, m.asset_hash ASC",
                                          {std::string_view(album)});
  if (!query) return make_unexpected(query.error());
  std::vector<Placed> order;
  for (;;) {
    auto row = library_sql::step(*query);
    if (!row) return make_unexpected(row.error());
    if (!*row) return order;
    order.push_back({query->column_text(0), query->column_text(1)});
  }
}

// The member's hash, or none when the asset is not a present member.
using MemberCheck = Result<std::optional<ContentHash>, LibraryError>;

// Runs change only for a present member, in the same transaction as the check. The callback's
// error type is LibraryError, so a non-member leaves it as a successful empty result and becomes
// NotMember only outside.
Status<AlbumCommandError> member_change(const Library& library, const Uuid& album_id, const Uuid& asset_id,
                                        const auto& change) {
  auto member = in_write_transaction(library.pool, [&](db::Transaction& transaction) -> MemberCheck {
    auto hash = album_member_present(transaction.connection(), album_id, asset_id);
    // Passes on a failed read as well as an empty hash; either way nothing is journaled.
    if (!hash || !*hash) return hash;
    if (auto done = change(transaction, **hash); !done) return make_unexpected(done.error());
    return hash;
  });
  if (!member) return make_unexpected(AlbumCommandError::from(std::move(member.error())));
  if (!*member) return make_unexpected(AlbumCommandError::not_member(album_id, asset_id));
  return {};
}

}  // namespace

std::string AlbumCommandError::message() const {
  if (kind == Kind::Library) return "library error: " + library.message();
  return "asset " + asset_id.to_string() + " is not a member of album " + album_id.to_string();
}

Result<std::uint64_t, LibraryError> album_add_assets(const Library& library, const Uuid& album_id,
                                                     std::span<const Uuid> asset_ids) {
  const JournalClock clock = journal_clock(library);
  const std::string album = album_id.to_string();
  return in_write_transaction(library.pool, [&](db::Transaction& transaction) -> Result<std::uint64_t, LibraryError> {
    auto& connection = transaction.connection();
    auto live = album_exists(connection, album_id);
    if (!live) return make_unexpected(live.error());
    if (!*live) return 0;
    // Members whose asset is not here count too, so that new photos also come after them on a
    // computer that has those assets.
    auto last = last_position(connection, album);
    if (!last) return make_unexpected(last.error());
    std::uint64_t added = 0;
    for (const Uuid& asset_id : asset_ids) {
      auto hash = store_asset_hash_by_id(connection, asset_id);
      if (!hash) return make_unexpected(hash.error());
      // An id without a hash in this catalogue is passed over and not counted; the other ids still
      // go through.
      if (!*hash) continue;
      auto present = album_member_present(connection, album_id, asset_id);
      if (!present) return make_unexpected(present.error());
      if (*present) continue;
      // The open upper end places the photo after the last key, and last then becomes this key.
      // Adding X and Y after key k asks for X's key above k and Y's above X's, which keeps the
      // given order.
      std::string key = key_between_with_suffix(*last, std::nullopt, clock.device);
      const MemberKey member{album_id, **hash};
      if (auto done = journal_record_op(transaction, clock, member, OpField::MemberPresent, true); !done) {
        return make_unexpected(done.error());
      }
      // Needed for a returning photo too: removal journals only its presence, so without a new key
      // it would reappear at its former place instead of the end.
      if (auto done = journal_record_op(transaction, clock, member, OpField::MemberPosition, key); !done) {
        return make_unexpected(done.error());
      }
      *last = std::move(key);
      ++added;
    }
    return added;
  });
}

Result<std::uint64_t, LibraryError> album_remove_assets(const Library& library, const Uuid& album_id,
                                                        std::span<const Uuid> asset_ids) {
  const JournalClock clock = journal_clock(library);
  return in_write_transaction(library.pool, [&](db::Transaction& transaction) -> Result<std::uint64_t, LibraryError> {
    std::uint64_t removed = 0;
    for (const Uuid& asset_id : asset_ids) {
      // The membership row alone decides; unlike in album_add_assets, whether the album is live is
      // not asked.
      auto hash = album_member_present(transaction.connection(), album_id, asset_id);
      if (!hash) return make_unexpected(hash.error());
      if (!*hash) continue;
      if (auto done = journal_record_op(transaction, clock, MemberKey{album_id, **hash}, OpField::MemberPresent, false);
          !done) {
        return make_unexpected(done.error());
      }
      ++removed;
    }
    return removed;
  });
}

Status<AlbumCommandError> album_set_position(const Library& library, const Uuid& album_id, const Uuid& asset_id,
                                             std::int64_t index) {
  const JournalClock clock = journal_clock(library);
  const auto move = [&](db::Transaction& transaction, const ContentHash& hash) -> Status<LibraryError> {
    auto order = live_order(transaction.connection(), album_id.to_string());
    if (!order) return make_unexpected(order.error());
    const std::string moved = asset_id.to_string();
    const auto found =
        std::find_if(order->begin(), order->end(), [&](const Placed& placed) { return placed.asset_id == moved; });
    // Stays empty for a trashed member, which passes the check in member_change but is not in
    // live_order.
    std::optional<std::size_t> was;
    if (found != order->end()) {
      was = static_cast<std::size_t>(found - order->begin());
      order->erase(found);
    }
    // The moved member is already out of the list, so index counts only the others. Moving A to 2
    // in A B C D leaves B C D, takes the keys of C and D as bounds and gives B C A D. Index 9 is
    // clamped to 3, after D, and -1 to 0.
    const auto to =
        static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(order->size())));
    // Putting a member back at its old index restores the old order, so equal indexes need no
    // operation. An empty was never equals to, so a trashed member gets a new key.
    if (was == to) return {};  // already there
    // At the front there is no lower bound; at the end key_of gives no upper one.
    const auto lower = to == 0 ? std::nullopt : key_of(*order, to - 1);
    const std::string key = key_between_with_suffix(lower, key_of(*order, to), clock.device);
    return journal_record_op(transaction, clock, MemberKey{album_id, hash}, OpField::MemberPosition, key);
  };
  return member_change(library, album_id, asset_id, move);
}

Status<AlbumCommandError> album_set_cover(const Library& library, const Uuid& album_id, const Uuid& asset_id) {
  const JournalClock clock = journal_clock(library);
  const auto pin = [&](db::Transaction& transaction, const ContentHash& hash) {
    // The cover is a field of the album whose value is the content hash, so it is recorded under
    // AlbumKey and the member's own fields stay as they are.
    return journal_record_op(transaction, clock, AlbumKey{album_id}, OpField::AlbumCover, hash);
  };
  return member_change(library, album_id, asset_id, pin);
}

}  // namespace quillory
