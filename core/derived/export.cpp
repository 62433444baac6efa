#include "core/derived/export.h"

#include <string>

#include "core/db/transaction.h"
#include "core/derived/derived_blocking.h"
#include "core/derived/artifact.h"
#include "core/derived/artifact_check.h"
#include "core/derived/generation.h"
#include "core/derived/ingest.h"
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

Result<std::vector<ExportCandidate>, LibraryError> candidates_of(db::Statement& select) {
  std::vector<ExportCandidate> candidates;
  for (;;) {
    auto row = library_sql::step(select);
    if (!row) return make_unexpected(row.error());
    if (!*row) return candidates;
    auto candidate = export_candidate_from_row(select);
    if (!candidate) return make_unexpected(candidate.error());
    candidates.push_back(*candidate);
  }
}

Result<std::vector<ExportCandidate>, LibraryError> unmarked_batch(const Library& library, DerivedKind kind) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  const std::string column(derived_status_column(kind));
  const std::string sql = "SELECT a.id, a.original_hash, a." + column + " FROM assets a WHERE a." + column +
                          " <> " + scan_status::sql(scan_status::kPending) +
                          " AND length(a.original_hash) = 32 AND NOT EXISTS (SELECT 1 FROM "
                          "derived_exports e WHERE e.kind = ?1 AND e.asset_hash = a.original_hash) LIMIT ?2";
  auto select = library_sql::prepare_bound(**connection, sql, {derived_kind_name(kind), kExportBatch});
  if (!select) return make_unexpected(select.error());
  return candidates_of(*select);
}

Result<std::vector<ExportCandidate>, LibraryError> listed_candidate(const Library& library, DerivedKind kind,
                                                                    const Uuid& asset) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  const std::string column(derived_status_column(kind));
  const std::string sql = "SELECT id, original_hash, " + column + " FROM assets WHERE id = ?1 AND " + column +
                          " <> " + scan_status::sql(scan_status::kPending) + " AND length(original_hash) = 32";
  const std::string id = asset.to_string();
  auto select = library_sql::prepare_bound(**connection, sql, {std::string_view(id)});
  if (!select) return make_unexpected(select.error());
  return candidates_of(*select);
}

Status<LibraryError> mark(const Library& library, DerivedKind kind, const ContentHash& hash) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  return derived_exports_mark(**connection, kind, hash);
}

Status<LibraryError> replace_with(const Library& library, DerivedKind kind, const ExportCandidate& candidate,
                                  const Artifact& artifact) {
  return in_write_transaction(library.pool, [&](db::Transaction& transaction) -> Status<LibraryError> {
    db::Connection& connection = transaction.connection();
    if (auto cleared = rows_clear_kind(connection, kind, candidate.asset_id); !cleared) return cleared;
    if (auto written = rows_replace_from_artifact(connection, candidate.asset_id, artifact, library.clock->now());
        !written) {
      return written;
    }
    return derived_exports_mark(connection, kind, candidate.hash);
  });
}

Result<ExportCounts, LibraryError> journaled(const Library& library, DerivedKind kind, ExportCounts counts) {
  if (auto journal = derived_journal_artifacts_written(library, kind, counts.written); !journal) {
    return make_unexpected(journal.error());
  }
  return counts;
}

}  // namespace

Result<ExportCandidate, LibraryError> export_candidate_from_row(const db::Statement& row) {
  const std::string id_text = row.column_text(0);
  auto id = Uuid::parse(id_text);
  if (!id) return make_unexpected(invalid_data("asset id " + id_text + " is not a UUID"));
  const auto hash = ContentHash::from_bytes(row.column_blob(1));
  return ExportCandidate{*id, hash.value_or(ContentHash{}), artifact_outcome_of_status(row.column_text_view(2))};
}

Status<LibraryError> artifact_adopt(const Library& library, const fs::path& kind_dir, ExportCounts& counts,
                                    DerivedKind kind, const ExportCandidate& candidate) {
  const fs::path path = artifact_path(kind_dir, candidate.hash);
  auto bytes = artifact_read(kind_dir, candidate.hash);
  std::optional<std::string> unreadable;
  Result<Artifact, std::string> artifact = make_unexpected(std::string());
  if (!bytes) {
    if (!artifact_read_refused(bytes.error())) return make_unexpected(LibraryError::io(path, bytes.error()));
    unreadable = bytes.error().text();
  } else {
    artifact = artifact_accept(kind, std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    unreadable = artifact ? artifact_vectors_refusal(library, *artifact) : artifact.error();
  }
  if (unreadable) {
    // Our own rows stay (tags made with other label vectors are no better than none); the mark
    // keeps the asset out of later passes.
    log_warn(kLog, "derived: an artifact on the share cannot be read", {{"error", *unreadable}});
    return mark(library, kind, candidate.hash);
  }
  if (auto replaced = replace_with(library, kind, candidate, *artifact); !replaced) return replaced;
  if (kind == DerivedKind::Faces) {
    auto applied = apply_pending_ops(library);
    if (!applied) return make_unexpected(applied.error());
  }
  ++counts.adopted;
  return {};
}

Status<LibraryError> derived_export(const Library& library, const fs::path& kind_dir, ExportCounts& counts,
                                    DerivedKind kind, const ExportCandidate& candidate) {
  std::vector<std::uint8_t> bytes;
  {
    // The connection goes back to the pool before the share is touched.
    auto connection = library_sql::check(library.pool.acquire());
    if (!connection) return make_unexpected(connection.error());
    auto artifact = artifact_from_rows(**connection, kind, candidate.asset_id, candidate.outcome);
    if (!artifact) return make_unexpected(artifact.error());
    artifact_vectors_stamp(library, *artifact);
    bytes = artifact_encode(*artifact);
  }
  auto written = artifact_write(kind_dir, candidate.hash,
                                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!written) {
    if (written.error().is_already_exists()) return artifact_adopt(library, kind_dir, counts, kind, candidate);
    return make_unexpected(LibraryError::io(artifact_path(kind_dir, candidate.hash), written.error()));
  }
  if (auto marked = mark(library, kind, candidate.hash); !marked) return marked;
  ++counts.written;
  return {};
}

Result<ExportCounts, LibraryError> derived_export_pending_blocking(const Library& library, DerivedKind kind) {
  if (kind == DerivedKind::Faces) {
    if (auto ensured = faces_generation_ensure(library); !ensured) return make_unexpected(ensured.error());
  }
  const fs::path kind_dir = derived_kind_dir(library, kind);
  ExportCounts counts;
  for (;;) {
    auto batch = unmarked_batch(library, kind);
    if (!batch) return make_unexpected(batch.error());
    if (batch->empty()) break;
    for (const ExportCandidate& candidate : *batch) {
      if (auto exported = derived_export(library, kind_dir, counts, kind, candidate); !exported) {
        return make_unexpected(exported.error());
      }
    }
  }
  return journaled(library, kind, counts);
}

Result<ExportCounts, LibraryError> derived_export_assets_blocking(const Library& library, DerivedKind kind,
                                                                  const std::vector<Uuid>& assets) {
  const fs::path kind_dir = derived_kind_dir(library, kind);
  ExportCounts counts;
  for (const Uuid& asset : assets) {
    auto candidate = listed_candidate(library, kind, asset);
    if (!candidate) return make_unexpected(candidate.error());
    for (const ExportCandidate& found : *candidate) {
      if (auto exported = derived_export(library, kind_dir, counts, kind, found); !exported) {
        return make_unexpected(exported.error());
      }
    }
  }
  return journaled(library, kind, counts);
}

Status<LibraryError> derived_journal_artifacts_written(const Library& library, DerivedKind kind,
                                                       std::uint64_t written) {
  if (written == 0) return {};
  return in_write_transaction(library.pool, [&](db::Transaction& transaction) {
    return journal_record_op(transaction, journal_clock(library), DerivedKey{kind}, OpField::ArtifactsWritten,
                             OpValue(written));
  });
}


asio::awaitable<Result<ExportCounts, LibraryError>> derived_export_pending(std::shared_ptr<Library> library,
                                                                           DerivedKind kind) {
  auto pass = derived_blocking(std::move(library),
                               [kind](const Library& held) { return derived_export_pending_blocking(held, kind); });
  co_return co_await std::move(pass);
}

asio::awaitable<Result<ExportCounts, LibraryError>> derived_export_assets(std::shared_ptr<Library> library,
                                                                          DerivedKind kind, std::vector<Uuid> assets) {
  auto pass = derived_blocking(std::move(library), [kind, assets = std::move(assets)](const Library& held) {
    return derived_export_assets_blocking(held, kind, assets);
  });
  co_return co_await std::move(pass);
}


}  // namespace quillory
