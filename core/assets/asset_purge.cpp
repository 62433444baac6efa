#include "core/assets/asset_purge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/path_text.h"
#include "core/compute/task.h"
#include "core/db/transaction.h"
#include "core/text_index/text_index.h"
#include "core/library/asset_derived_files.h"
#include "core/library/library.h"
#include "core/library/library_open.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/library/share_files.h"
#include "core/observability/log.h"
#include "platform/files.h"
#include "core/oplog/oplog.h"
#include "core/assets/asset_faces_delete.h"
#include "core/assets/asset_view.h"

namespace quillory {
namespace {

constexpr std::string_view kTarget = "quillory::query";

struct RemovedFile {
  ContentHash hash;
  std::string stored_path;
};

struct PurgePlan {
  std::vector<std::filesystem::path> removals;
  std::vector<std::filesystem::path> originals;  // the removals that are originals
  std::vector<RemovedFile> removed_files;
};

Result<std::optional<std::string>, LibraryError> original_path_of(db::Connection& connection, const std::string& id) {
  auto statement = library_sql::prepare(connection, "SELECT original_path FROM assets WHERE id = ?1");
  if (!statement) return make_unexpected(statement.error());
  if (auto bound = library_sql::check(statement->bind_text(1, id)); !bound) return make_unexpected(bound.error());
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(statement->column_text(0));
}

Status<LibraryError> collect_thumbs(db::Connection& connection, const std::filesystem::path& root,
                                    const std::string& id, PurgePlan& plan) {
  auto statement = library_sql::prepare(connection, "SELECT path FROM thumbs WHERE asset_id = ?1");
  if (!statement) return make_unexpected(statement.error());
  if (auto bound = library_sql::check(statement->bind_text(1, id)); !bound) return bound;
  for (;;) {
    auto row = library_sql::step(*statement);
    if (!row) return make_unexpected(row.error());
    if (!*row) return {};
    // A row naming anything but this program's own thumbnails is not followed.
    if (auto path = library_thumb_path_resolve_checked(root, statement->column_text(0))) {
      plan.removals.push_back(std::move(*path));
    }
  }
}

void purge_remove_files(const std::filesystem::path& root, std::span<const std::filesystem::path> paths);

Status<LibraryError> collect_one(const Library& library, const Uuid& asset_id, PurgePlan& plan) {
  const std::string id = asset_id.to_string();
  std::optional<std::string> stored;
  {
    auto connection = library_sql::check(library.pool.acquire());
    if (!connection) return make_unexpected(connection.error());
    auto original = original_path_of(**connection, id);
    if (!original) return make_unexpected(original.error());
    stored = std::move(*original);
    // A stored path that could lead outside the originals is never resolved for deletion.
    if (stored) {
      if (auto resolved = library_path_resolve_checked(library.root, *stored)) {
        plan.originals.push_back(*resolved);
        plan.removals.push_back(std::move(*resolved));
      }
    }
    if (auto thumbs = collect_thumbs(**connection, library.root, id, plan); !thumbs) return thumbs;
  }
  auto hash = asset_content_hash(library, asset_id);
  if (!hash) return make_unexpected(hash.error());
  if (!*hash) return {};
  for (auto& path : asset_derived_files(library.root, **hash)) plan.removals.push_back(std::move(path));
  if (stored && relative_path_is_safe(*stored)) plan.removed_files.push_back(RemovedFile{**hash, std::move(*stored)});
  return {};
}

Status<LibraryError> delete_and_journal(const Library& library, std::span<const Uuid> asset_ids,
                                        const PurgePlan& plan) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto transaction = library_sql::check(db::Transaction::begin(**connection));
  if (!transaction) return make_unexpected(transaction.error());
  auto& tx = transaction->connection();
  // Ignored inside a transaction; the cascades rely on every catalogue connection having
  // foreign keys on from its open.
  if (auto pragma = library_sql::check(tx.execute("PRAGMA foreign_keys = ON")); !pragma) return pragma;
  for (const Uuid& asset_id : asset_ids) {
    if (auto deleted = asset_rows_delete(tx, asset_id); !deleted) return deleted;
  }
  const JournalClock clock = journal_clock(library);
  for (const RemovedFile& removed : plan.removed_files) {
    auto journaled =
        journal_record_asset_ops(*transaction, clock, AssetKey{removed.hash}, OpField::FileRemoved, removed.stored_path);
    if (!journaled) return journaled;
  }
  return library_sql::check(transaction->commit());
}

// An original left on the disk after its rows are gone is catalogued again as new by the next
// look at the folders, and the other computers are told to add it back: the user's decision
// would be lost. So a purge whose originals cannot be removed (a read-only share, a folder
// without write permission) is refused before anything changes. An original that is gone
// already, or that lies behind a link, is no obstacle: no walk would find it.
Status<LibraryError> originals_removable(const std::filesystem::path& root,
                                         std::span<const std::filesystem::path> originals) {
  for (const auto& original : originals) {
    auto folder = platform::open_folder_below(root, original.parent_path(), platform::MissingFolders::Refuse);
    if (!folder) continue;
    struct stat info {};
    if (::fstatat(folder->get(), original.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
      continue;
    }
    if (::faccessat(folder->get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
      IoError refused = IoError::from_errno(errno);
      refused.message = "the file cannot be deleted from the library folder (" + refused.message +
                        "), so nothing was deleted";
      return make_unexpected(LibraryError::io(original, refused));
    }
  }
  return {};
}

// The cascades that take an asset's dependent rows with it work only while the connection
// enforces foreign keys; a purge without them would leave orphans behind.
Status<LibraryError> require_foreign_keys(db::Connection& connection) {
  auto statement = library_sql::prepare(connection, "PRAGMA foreign_keys");
  if (!statement) return make_unexpected(statement.error());
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(row.error());
  if (!*row || statement->column_int64(0) != 1) {
    return make_unexpected(LibraryError::database("foreign keys are off for this connection; no asset was removed"));
  }
  return {};
}

}  // namespace

asio::awaitable<Status<LibraryError>> assets_purge_when_reachable(std::shared_ptr<Library> library,
                                                                  std::vector<Uuid> asset_ids) {
  const bool answered = co_await share_link_probe(*library);
  if (!answered) co_return make_unexpected(LibraryError::share_unreachable(library->root));
  // The purge blocks on the catalogue and on file deletions.
  auto purge = [library, asset_ids = std::move(asset_ids)] { return assets_purge(*library, asset_ids); };
  TaskResult<Status<LibraryError>> purged = co_await run_blocking(std::move(purge));
  if (!purged) co_return make_unexpected(open_job_failure(library->root, purged.error()));
  co_return std::move(*purged);
}

Status<LibraryError> assets_purge(const Library& library, std::span<const Uuid> asset_ids) {
  if (asset_ids.empty()) return {};
  PurgePlan plan;
  for (const Uuid& asset_id : asset_ids) {
    if (auto collected = collect_one(library, asset_id, plan); !collected) return collected;
  }
  if (auto removable = originals_removable(library.root, plan.originals); !removable) return removable;
  if (auto committed = delete_and_journal(library, asset_ids, plan); !committed) return committed;
  purge_remove_files(library.root, plan.removals);
  return {};
}

Status<LibraryError> asset_rows_delete(db::Connection& connection, const Uuid& asset_id) {
  if (auto enforced = require_foreign_keys(connection); !enforced) return enforced;
  if (auto fts = fts_row_remove(connection, asset_id); !fts) return fts;
  // Faces left behind would hold the ids that the asset's published faces bring back when the
  // same photo is imported again, so that none of them could be stored. Its edits stay.
  if (auto faces = asset_faces_delete(connection, asset_id); !faces) return faces;
  const std::string id = asset_id.to_string();
  for (const char* sql : {"DELETE FROM exif WHERE asset_id = ?1", "DELETE FROM assets WHERE id = ?1"}) {
    if (auto deleted = library_sql::run(connection, sql, {std::string_view(id)}); !deleted) return deleted;
  }
  return {};
}

namespace {

// Removes each file (all lie below `root`), only through real folders from the root down: a
// folder on the way replaced by a link is a failure like any other. A missing file passes in
// silence, any other failure is logged.
void purge_remove_files(const std::filesystem::path& root, std::span<const std::filesystem::path> paths) {
  for (const auto& path : paths) {
    const Status<IoError> removed = library_file_remove(root, path);
    if (removed || removed.error().is_not_found()) continue;
    log_warn(kTarget, "[purge] failed to remove " + path_text(path) + ": " + removed.error().text());
  }
}

}  // namespace

}  // namespace quillory
