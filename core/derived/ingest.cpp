#include "core/derived/ingest.h"

#include <string>
#include <vector>

#include "core/base/path_text.h"
#include "core/db/transaction.h"
#include "core/derived/derived_blocking.h"
#include "core/derived/artifact.h"
#include "core/derived/artifact_check.h"
#include "core/derived/generation.h"
#include "core/derived/rows.h"
#include "core/derived/share.h"
#include "core/derived/tag_vectors.h"
#include "core/library/library_sql.h"
#include "core/library/scan_status.h"
#include "core/observability/log.h"
#include "core/oplog/oplog.h"
#include "core/oplog/pending.h"
#include "core/assets/assets.h"

namespace quillory {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLog = "quillory::derived";

struct PendingAsset {
  Uuid id;
  ContentHash hash;
};

std::string pending_select(std::string_view columns, DerivedKind kind) {
  return "SELECT " + std::string(columns) + " FROM assets\nWHERE " + std::string(derived_status_column(kind)) +
         " = " + scan_status::sql(scan_status::kPending) + " AND length(original_hash) = 32";
}

// Read through the status column's index, so that it costs little whatever the catalogue's size.
Result<bool, LibraryError> any_pending(const Library& library, DerivedKind kind) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto select = library_sql::prepare(**connection, pending_select("1", kind) + " LIMIT 1");
  if (!select) return make_unexpected(select.error());
  return library_sql::step(*select);
}

Result<std::vector<PendingAsset>, LibraryError> pending_assets(const Library& library, DerivedKind kind) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto select = library_sql::prepare(**connection, pending_select("id, original_hash", kind));
  if (!select) return make_unexpected(select.error());
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> rows;
  for (;;) {
    auto row = library_sql::step(*select);
    if (!row) return make_unexpected(row.error());
    if (!*row) break;
    rows.emplace_back(select->column_text(0), select->column_blob(1));
  }
  std::vector<PendingAsset> assets;
  assets.reserve(rows.size());
  for (const auto& [id_text, blob] : rows) {
    auto id = Uuid::parse(id_text);
    if (!id) return make_unexpected(invalid_data("asset id " + id_text + " is not a UUID"));
    auto hash = ContentHash::from_bytes(blob);
    if (hash) assets.push_back({*id, *hash});
  }
  return assets;
}

// What a listed artifact file gave: its artifact, nothing (gone since), or a file passed over
// this time with its one warning.
struct ArtifactFile {
  std::optional<Artifact> artifact;
  bool passed_over = false;
};

// A file that reads but is no artifact this computer takes over stays so until another is
// published in its place (or, for tags of other label vectors, until this computer's vectors are
// those); one the share would not give (a permission, say) may read at a later pass. Either way
// the asset stays pending and the next pass looks again, and no other asset waits for it.
ArtifactFile read_artifact(const Library& library, const fs::path& kind_dir, DerivedKind kind,
                           const ContentHash& hash) {
  auto bytes = artifact_read(kind_dir, hash);
  if (!bytes) {
    if (bytes.error().is_not_found()) return {};
    if (artifact_read_refused(bytes.error())) {
      log_warn(kLog, "derived: skipped an artifact this version cannot read", {{"error", bytes.error().text()}});
    } else {
      log_warn(kLog, "derived: an artifact could not be read, it is tried again later",
               {{"error", bytes.error().text()}, {"path", path_text(artifact_path(kind_dir, hash))}});
    }
    return {std::nullopt, true};
  }
  auto artifact = artifact_accept(kind, std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (!artifact) {
    log_warn(kLog, "derived: skipped an artifact this version cannot read", {{"error", artifact.error()}});
    return {std::nullopt, true};
  }
  if (auto refused = artifact_vectors_refusal(library, *artifact)) {
    log_warn(kLog, "derived: passed over tags made with other label vectors", {{"error", *refused}});
    return {std::nullopt, true};
  }
  return {std::move(*artifact), false};
}

Status<LibraryError> apply_waiting_ops(const Library& library) {
  auto applied = apply_pending_ops(library);
  if (!applied) return make_unexpected(applied.error());
  return {};
}

Result<std::optional<ContentHash>, LibraryError> pending_hash(const Library& library, DerivedKind kind,
                                                              const Uuid& asset) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto pending = derived_asset_is_pending(**connection, kind, asset);
  if (!pending) return make_unexpected(pending.error());
  if (!*pending) return std::optional<ContentHash>{};
  const std::string id = asset.to_string();
  auto select = library_sql::prepare_bound(**connection, "SELECT original_hash FROM assets WHERE id = ?1",
                                           {std::string_view(id)});
  if (!select) return make_unexpected(select.error());
  auto row = library_sql::step(*select);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<ContentHash>{};
  return ContentHash::from_bytes(select->column_blob(0));
}

}  // namespace

Result<bool, LibraryError> derived_asset_is_pending(db::Connection& connection, DerivedKind kind, const Uuid& asset) {
  const std::string sql = "SELECT " + std::string(derived_status_column(kind)) + " FROM assets WHERE id = ?1";
  const std::string id = asset.to_string();
  auto select = library_sql::prepare_bound(connection, sql, {std::string_view(id)});
  if (!select) return make_unexpected(select.error());
  auto row = library_sql::step(*select);
  if (!row) return make_unexpected(row.error());
  return *row && !select->column_is_null(0) && select->column_text_view(0) == scan_status::kPending;
}

Status<LibraryError> derived_exports_mark(db::Connection& connection, DerivedKind kind, const ContentHash& hash) {
  return library_sql::run(connection, "INSERT OR IGNORE INTO derived_exports (kind, asset_hash) VALUES (?1, ?2)",
                          {derived_kind_name(kind), std::span<const std::uint8_t>(hash.bytes())});
}

Result<bool, LibraryError> derived_apply_artifact(const Library& library, const Uuid& asset, const ContentHash& hash,
                                                  const Artifact& artifact) {
  const DerivedKind kind = artifact_kind(artifact);
  return in_write_transaction(library.pool, [&](db::Transaction& transaction) -> Result<bool, LibraryError> {
    db::Connection& connection = transaction.connection();
    auto pending = derived_asset_is_pending(connection, kind, asset);
    if (!pending) return make_unexpected(pending.error());
    if (!*pending) return false;
    if (kind == DerivedKind::Faces) {
      // Faces are never merged into an asset that has face rows already.
      const std::string id = asset.to_string();
      auto faces = library_sql::prepare_bound(connection, "SELECT COUNT(*) FROM faces WHERE asset_id = ?1",
                                              {std::string_view(id)});
      if (!faces) return make_unexpected(faces.error());
      auto row = library_sql::step(*faces);
      if (!row) return make_unexpected(row.error());
      if (*row && faces->column_int64(0) > 0) return false;
    }
    if (auto written = rows_replace_from_artifact(connection, asset, artifact, library.clock->now()); !written) {
      return make_unexpected(written.error());
    }
    if (auto marked = derived_exports_mark(connection, kind, hash); !marked) return make_unexpected(marked.error());
    return true;
  });
}

Result<IngestCounts, LibraryError> derived_ingest_blocking(const Library& library, DerivedKind kind) {
  if (kind == DerivedKind::Faces) {
    if (auto ensured = faces_generation_ensure(library); !ensured) return make_unexpected(ensured.error());
  }
  IngestCounts counts;
  auto waiting = any_pending(library, kind);
  if (!waiting) return make_unexpected(waiting.error());
  if (!*waiting) return counts;
  // The share is listed before the pending assets are read: with nothing published (no other
  // computer runs this scan), a catalogue never scanned, a million assets pending, is not read.
  const fs::path kind_dir = derived_kind_dir(library, kind);
  auto listed = artifact_hashes_list(kind_dir);
  if (!listed) return make_unexpected(LibraryError::io(kind_dir, listed.error()));
  if (listed->empty()) return counts;
  auto pending = pending_assets(library, kind);
  if (!pending) return make_unexpected(pending.error());
  for (const PendingAsset& asset : *pending) {
    if (!listed->contains(asset.hash)) continue;
    ArtifactFile file = read_artifact(library, kind_dir, kind, asset.hash);
    if (file.passed_over) ++counts.skipped;
    if (!file.artifact) continue;
    auto applied = derived_apply_artifact(library, asset.id, asset.hash, *file.artifact);
    if (!applied) return make_unexpected(applied.error());
    if (*applied) ++counts.applied;
  }
  // Face assignments of other computers that waited for these face rows land on them now.
  if (kind == DerivedKind::Faces && counts.applied > 0) {
    if (auto done = apply_waiting_ops(library); !done) return make_unexpected(done.error());
  }
  return counts;
}

asio::awaitable<Result<IngestCounts, LibraryError>> derived_ingest(std::shared_ptr<Library> library, DerivedKind kind) {
  auto pass = derived_blocking(std::move(library), [kind](const Library& held) { return derived_ingest_blocking(held, kind); });
  co_return co_await std::move(pass);
}

Result<bool, LibraryError> derived_ingest_asset_blocking(const Library& library, DerivedKind kind, const Uuid& asset) {
  auto hash = pending_hash(library, kind, asset);
  if (!hash) return make_unexpected(hash.error());
  if (!*hash) return false;
  const fs::path kind_dir = derived_kind_dir(library, kind);
  ArtifactFile file = read_artifact(library, kind_dir, kind, **hash);
  if (!file.artifact) return false;
  auto applied = derived_apply_artifact(library, asset, **hash, *file.artifact);
  if (!applied || !*applied) return applied;
  if (kind == DerivedKind::Faces) {
    if (auto done = apply_waiting_ops(library); !done) return make_unexpected(done.error());
  }
  return true;
}

asio::awaitable<Result<bool, LibraryError>> derived_ingest_asset(std::shared_ptr<Library> library, DerivedKind kind,
                                                                 Uuid asset) {
  auto pass = derived_blocking(std::move(library),
                               [kind, asset](const Library& held) { return derived_ingest_asset_blocking(held, kind, asset); });
  co_return co_await std::move(pass);
}

}  // namespace quillory
