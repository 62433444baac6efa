#include "core/sync/exchange/snapshot_load.h"

#include <string_view>
#include <vector>

#include "core/base/path_text.h"
#include "core/db/transaction.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/observability/log.h"
#include "core/oplog/apply.h"
#include "core/oplog/op.h"
#include "core/oplog/store.h"
#include "core/people/graph/person_names.h"
#include "core/people/graph/person_settle.h"
#include "core/sync/exchange/snapshot_check.h"
#include "core/sync/exchange/snapshot_files.h"

namespace quillory {
namespace {

constexpr std::string_view kTarget = "quillory::sync";

Status<LibraryError> run_bound_path(db::Connection& connection, std::string_view sql,
                                    const std::filesystem::path& path) {
  const std::string text = path_text(path);
  return library_sql::run(connection, sql, {std::string_view(text)});
}

// The snapshot is read once from the share, by the copy; everything later reads the local copy.
Status<LibraryError> copy_from_share(const SyncSite& site, const Hlc& hlc, const std::filesystem::path& loading) {
  const auto on_share = snapshots_dir(site.root) / snapshot_db_file_name(hlc);
  auto local = site.share->database_file(on_share);
  if (!local) return make_unexpected(LibraryError::io(on_share, local.error()));
  auto snapshot = library_sql::check(db::Connection::open_untrusted(*local));
  if (!snapshot) return make_unexpected(snapshot.error());
  if (auto checked = snapshot_database_check(*snapshot); !checked) {
    return make_unexpected(LibraryError::database(checked.error()));
  }
  return run_bound_path(*snapshot, "VACUUM INTO ?1", loading);
}

std::string column_list(const SnapshotTable& table) {
  std::string list;
  for (const auto column : table.columns) list += (list.empty() ? "" : ", ") + std::string(column);
  return list;
}

Status<LibraryError> replace_tables(db::Connection& c) {
  // Only the people some operation touched belong to the library; the others were found here.
  static constexpr std::string_view kEmptied[] = {
      "DELETE FROM main.album_members",
      "DELETE FROM main.albums",
      "DELETE FROM main.library_settings",
      "DELETE FROM main.people WHERE 'person:' || id IN (SELECT entity FROM main.sync_field_clock)",
      "DELETE FROM main.sync_field_clock",
      "DELETE FROM main.sync_pending",
  };
  for (const auto sql : kEmptied) {
    if (auto done = library_sql::check(c.execute(sql)); !done) return done;
  }
  for (const auto& table : snapshot_tables()) {
    const std::string columns = column_list(table);
    const std::string name(table.name);
    const std::string verb = name == "people" ? "INSERT OR REPLACE" : "INSERT";
    const std::string sql =
        verb + " INTO main." + name + " (" + columns + ") SELECT " + columns + " FROM snapshot." + name;
    if (auto done = library_sql::check(c.execute(sql)); !done) return done;
  }
  return {};
}

// The cursors become the vector's. The row that remembers this computer's highest published
// segment is no cursor and stays: new segments must still be numbered above it.
Status<LibraryError> set_cursors(db::Connection& c, const SnapshotVector& vector) {
  if (auto done = library_sql::check(c.execute("DELETE FROM sync_cursor WHERE device NOT LIKE 'published:%'"));
      !done) {
    return done;
  }
  for (const auto& [device, sequence] : vector.devices) {
    if (auto advanced = store_cursor_advance(c, device, sequence); !advanced) return advanced;
  }
  return {};
}

// This computer's operations that have not left yet go over the copied state again; last
// writer wins against the copied field clocks. They stay in the outbox to be sent as usual.
Status<LibraryError> replay_outbox(db::Connection& c) {
  auto query = library_sql::prepare(c, "SELECT op_json FROM sync_outbox ORDER BY id");
  if (!query) return make_unexpected(query.error());
  std::vector<std::string> lines;
  for (;;) {
    auto row = library_sql::step(*query);
    if (!row) return make_unexpected(row.error());
    if (!*row) break;
    lines.push_back(query->column_text(0));
  }
  ApplyStats stats;
  for (const auto& line : lines) {
    auto op = op_from_json(line);
    if (!op) {
      log_warn(kTarget, "op log: an unsent op could not be decoded", {{"error", op.error()}});
      continue;
    }
    if (auto applied = apply_op_batch(c, *op, stats); !applied) return applied;
  }
  return {};
}

Status<LibraryError> replace_in_transaction(const SyncSite& site, db::Connection& c, const SnapshotEntry& entry) {
  auto transaction = library_sql::check(db::Transaction::begin(c, db::TransactionKind::Immediate));
  if (!transaction) return make_unexpected(transaction.error());
  if (auto replaced = replace_tables(c); !replaced) return replaced;
  if (auto noted = trash_receipts_note_waiting(c, site.clock.now()); !noted) return noted;
  if (auto cursors = set_cursors(c, entry.second); !cursors) return cursors;
  const Hlc stamps[] = {entry.first};
  if (auto merged = hlc_receive(c, site.device, stamps, site.clock.now()); !merged) return merged;
  // The local faces follow the replaced people: merges and deletions move them, and the names
  // searched for each photo change with them.
  if (auto settled = person_merges_settle(c); !settled) return settled;
  if (auto refreshed = person_names_refresh_all(c); !refreshed) return refreshed;
  if (auto replayed = replay_outbox(c); !replayed) return replayed;
  return library_sql::check(transaction->commit());
}

// Attaches the loading copy, replaces the tables and detaches it again, whatever the outcome.
Status<SnapshotLoadFailure> replace_from_copy(const SyncSite& site, const SnapshotEntry& entry,
                                              const std::filesystem::path& loading) {
  auto connection = site.pool.acquire();
  if (!connection) return make_unexpected(SnapshotLoadFailure{LibraryError(connection.error())});
  auto& c = **connection;
  if (auto attached = run_bound_path(c, "ATTACH DATABASE ?1 AS snapshot", loading); !attached) {
    return make_unexpected(SnapshotLoadFailure{attached.error()});
  }
  auto replaced = replace_in_transaction(site, c, entry);
  auto detached = library_sql::check(c.execute("DETACH DATABASE snapshot"));
  if (!replaced) {
    // A connection that cannot let go of the copy must not go back to the pool attached.
    if (!detached) c.close();
    return make_unexpected(SnapshotLoadFailure{replaced.error()});
  }
  if (!detached) {
    c.close();
    return make_unexpected(SnapshotLoadFailure{detached.error(), false});
  }
  return {};
}

}  // namespace

std::filesystem::path snapshot_loading_path(const std::filesystem::path& catalogue_path) {
  return catalogue_path.parent_path() / "snapshot-loading.sqlite";
}

std::string snapshot_db_file_name(const Hlc& hlc) { return sort_key(hlc) + std::string(kSnapshotDatabaseSuffix); }

namespace {

// The loading copy and its companions; Io with the copy's path.
Status<LibraryError> loading_copy_remove(const std::filesystem::path& path) {
  if (auto removed = snapshot_sidecars_remove(path); !removed) {
    return make_unexpected(LibraryError::io(path, removed.error()));
  }
  return {};
}

}  // namespace

Status<SnapshotLoadFailure> snapshot_load(const SyncSite& site, const SnapshotEntry& entry) {
  const auto loading = snapshot_loading_path(site.catalogue_path);
  if (auto removed = loading_copy_remove(loading); !removed) {
    return make_unexpected(SnapshotLoadFailure{removed.error()});
  }
  Status<SnapshotLoadFailure> outcome;
  if (auto copied = copy_from_share(site, entry.first, loading); !copied) {
    outcome = make_unexpected(SnapshotLoadFailure{copied.error()});
  } else {
    outcome = replace_from_copy(site, entry, loading);
  }
  if (auto removed = loading_copy_remove(loading); !removed) {
    const bool unchanged = !outcome ? outcome.error().catalogue_unchanged : false;
    return make_unexpected(SnapshotLoadFailure{removed.error(), unchanged});
  }
  if (!outcome) return outcome;
  if (site.reload_settings) {
    if (auto reloaded = site.reload_settings(); !reloaded) {
      return make_unexpected(SnapshotLoadFailure{reloaded.error(), false});
    }
  }
  return {};
}

}  // namespace quillory
