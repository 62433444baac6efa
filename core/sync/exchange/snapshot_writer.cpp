/*
 * Publishes a snapshot of this computer's catalogue when one is due. `nothing_new` first exchanges
 * operations with the share and compares vectors; then a local copy is built, reduced to the kept
 * tables, stamped and published with its vector. The vector is read from the copy itself, so it
 * describes the published state even if the catalogue moves on meanwhile.
 */
#include "core/sync/exchange/snapshot_writer.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/base/path_text.h"
#include "core/db/transaction.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/oplog/hlc.h"
#include "core/oplog/store.h"
#include "core/oplog/oplog.h"
#include "core/sync/exchange/outbox_writer.h"
#include "core/sync/exchange/segment_reader.h"
#include "core/sync/exchange/snapshot_files.h"
#include "core/sync/exchange/snapshot_state.h"

namespace quillory {
namespace {

// The loader empties and refills these same six tables, so the two sides must change together.
constexpr std::string_view kKeptTables[] = {"albums",           "album_members",    "people",
                                            "library_settings", "sync_field_clock", "sync_pending"};

// Names cannot be bound as parameters in a DROP, so they are quoted, with inner quotes doubled:
// `a"b` becomes `"a""b"`.
std::string quoted_identifier(std::string_view name) {
  std::string out = "\"";
  for (const char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

Result<SnapshotVector, LibraryError> vector_of(db::Connection& connection) {
  auto version = store_catalog_version(connection);
  if (!version) return make_unexpected(version.error());
  auto cursors = store_cursors_list(connection);
  if (!cursors) return make_unexpected(cursors.error());
  return SnapshotVector{*version, std::move(*cursors)};
}

Result<SnapshotVector, LibraryError> catalogue_vector(const db::Pool& pool) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  return vector_of(**connection);
}

// The names the query lists.
Result<std::vector<std::string>, LibraryError> names_listed(db::Connection& copy, const std::string& sql) {
  auto query = library_sql::prepare(copy, sql);
  if (!query) return make_unexpected(query.error());
  // Gathered in full so that the query is finished before the caller drops anything; SQLite won't
  // drop a table while a statement is still reading.
  std::vector<std::string> names;
  for (;;) {
    auto row = library_sql::step(*query);
    if (!row) return make_unexpected(row.error());
    if (!*row) return names;
    names.push_back(query->column_text(0));
  }
}

// Every trigger, then the tables other than the six kept ones: virtual ones first, which takes
// their storage along. The triggers keep this computer's own tables (counts, generations) that
// the copy does not carry; left on a kept table they would name tables that are gone.
Status<LibraryError> drop_other_tables(db::Connection& copy) {
  auto triggers = names_listed(copy, "SELECT name FROM sqlite_master WHERE type = 'trigger'");
  if (!triggers) return make_unexpected(triggers.error());
  for (const auto& name : *triggers) {
    if (auto dropped = library_sql::check(copy.execute("DROP TRIGGER " + quoted_identifier(name))); !dropped) {
      return dropped;
    }
  }
  // The second pass lists the tables anew, because a list taken before the virtual ones were
  // dropped would still name their storage, and dropping that again would fail.
  for (const bool virtual_only : {true, false}) {
    auto names = names_listed(
        copy, std::string("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'") +
                  (virtual_only ? " AND sql LIKE 'CREATE VIRTUAL%'" : ""));
    if (!names) return make_unexpected(names.error());
    for (const auto& name : *names) {
      if (std::find(std::begin(kKeptTables), std::end(kKeptTables), name) != std::end(kKeptTables)) continue;
      if (auto dropped = library_sql::check(copy.execute("DROP TABLE " + quoted_identifier(name))); !dropped) {
        return dropped;
      }
    }
  }
  return {};
}

// Copies the catalogue to `building` and reduces the copy to the user's intent; returns the
// vector of the copied state.
Result<SnapshotVector, LibraryError> build_copy(const std::filesystem::path& catalogue,
                                                const std::filesystem::path& building) {
  {
    // A missing catalogue is an error here; creating it would publish an empty library.
    auto source = library_sql::check(db::Connection::open({.file = catalogue, .create_if_missing = false}));
    if (!source) return make_unexpected(source.error());
    auto vacuum = library_sql::prepare(*source, "VACUUM INTO ?1");
    if (!vacuum) return make_unexpected(vacuum.error());
    const std::string target = path_text(building);
    const library_sql::SqlParam params[] = {std::string_view(target)};
    if (auto bound = library_sql::bind(*vacuum, params); !bound) return make_unexpected(bound.error());
    if (auto done = library_sql::step(*vacuum); !done) return make_unexpected(done.error());
  }
  // With foreign keys on, dropping a table first deletes its rows, which could fail or cascade
  // into kept tables. The rollback journal keeps the committed content in the one file that is
  // published.
  auto copy = library_sql::check(db::Connection::open(
      {.file = building, .create_if_missing = false, .journal_mode = db::JournalMode::Delete, .foreign_keys = false}));
  if (!copy) return make_unexpected(copy.error());
  // Speed matters more than durability here: a copy spoiled by a power cut is removed and rebuilt
  // by the next call.
  if (auto quick = library_sql::check(copy->execute("PRAGMA synchronous = OFF")); !quick) {
    return make_unexpected(quick.error());
  }
  // Must precede the drops, as the cursors are not in a kept table.
  auto vector = vector_of(*copy);
  if (!vector) return make_unexpected(vector.error());
  auto transaction = library_sql::check(db::Transaction::begin(*copy));
  if (!transaction) return make_unexpected(transaction.error());
  // Folding reads assets, edits and faces, which the next step drops.
  if (auto folded = snapshot_states_fold(*copy); !folded) return make_unexpected(folded.error());
  if (auto dropped = drop_other_tables(*copy); !dropped) return make_unexpected(dropped.error());
  if (auto committed = library_sql::check(transaction->commit()); !committed) return make_unexpected(committed.error());
  // Runs after the commit because VACUUM is not allowed inside a transaction; it gives back the
  // pages of the dropped tables.
  if (auto vacuumed = library_sql::check(copy->execute("VACUUM")); !vacuumed) return make_unexpected(vacuumed.error());
  return vector;
}

// None when a snapshot is due; the three checks that usually end a call early.
Result<bool, LibraryError> nothing_new(const SyncSite& site, const std::vector<Hlc>& listed) {
  std::optional<Hlc> own_newest;
  // The list is in clock order, so the last match is this computer's newest.
  for (const auto& hlc : listed) {
    if (hlc.device == site.device) own_newest = hlc;
  }
  const auto now = static_cast<std::uint64_t>(std::max<std::int64_t>(site.clock.now(), 0));
  // A stamp ahead of the local clock counts as age 0, where the subtraction would wrap to a huge
  // age: stamp 5000 at time 4000 gives 0, and the call ends before any exchange.
  if (own_newest && (now > own_newest->wall_ms ? now - own_newest->wall_ms : 0) < kSnapshotIntervalMs) return true;
  if (auto pulled = reader_pull_peers(site); !pulled) return make_unexpected(pulled.error());
  auto cursors = catalogue_vector(site.pool);
  if (!cursors) return make_unexpected(cursors.error());
  if (cursors->devices.empty()) return true;
  auto flushed = writer_flush_outbox(site);
  if (!flushed) return make_unexpected(flushed.error());
  if (flushed->segments > 0) {
    if (auto pulled = reader_pull_peers(site); !pulled) return make_unexpected(pulled.error());
  }
  if (listed.empty()) return false;
  // Read again, since the flush and the second pull may have moved the cursors since the first
  // reading.
  auto current = catalogue_vector(site.pool);
  if (!current) return make_unexpected(current.error());
  const auto dir = snapshots_dir(site.root);
  // The newest snapshot of any computer is compared, so a state another one has already published
  // is not published twice. A vector that doesn't read makes a snapshot due.
  auto newest = snapshot_vector_read(*site.share, dir, listed.back());
  if (!newest) return make_unexpected(LibraryError::io(dir, newest.error()));
  return *newest && **newest == *current;
}

}  // namespace

std::filesystem::path snapshot_building_path(const std::filesystem::path& catalogue_path) {
  return catalogue_path.parent_path() / "snapshot-building.sqlite";
}

Status<LibraryError> snapshot_write(const SyncSite& site) {
  const auto dir = snapshots_dir(site.root);
  auto listed = snapshot_list(*site.share, dir);
  if (!listed) return make_unexpected(LibraryError::io(dir, listed.error()));
  auto skip = nothing_new(site, *listed);
  if (!skip) return make_unexpected(skip.error());
  if (*skip) return {};

  // Taken after the exchange, so pulling and flushing run without it, and held to the end because
  // the building file has one fixed name.
  std::lock_guard copying(sync_local_copy_lock(site.catalogue_path));
  const auto building = snapshot_building_path(site.catalogue_path);
  // VACUUM INTO refuses a target that already has content, such as a copy left by a call that
  // failed midway.
  if (auto removed = snapshot_sidecars_remove(building); !removed) {
    return make_unexpected(LibraryError::io(building, removed.error()));
  }
  auto vector = build_copy(site.catalogue_path, building);
  if (!vector) return make_unexpected(vector.error());
  // The tick is made in the live catalogue, not the copy, and its stamp names both published
  // files.
  auto hlc = in_write_transaction(site.pool, [&](db::Transaction& transaction) {
    return hlc_tick(transaction.connection(), site.device, site.clock.now());
  });
  if (!hlc) return make_unexpected(hlc.error());
  if (auto published = snapshot_vector_write(*site.share, dir, *hlc, building, *vector); !published) {
    return make_unexpected(LibraryError::io(dir, published.error()));
  }
  if (auto removed = snapshot_sidecars_remove(building); !removed) {
    return make_unexpected(LibraryError::io(building, removed.error()));
  }
  return {};
}

}  // namespace quillory
