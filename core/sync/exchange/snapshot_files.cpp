#include "core/sync/exchange/snapshot_files.h"

#include <algorithm>
#include <string>

#include "core/db/migrator.h"
#include "core/observability/log.h"

namespace quillory {
namespace {

std::filesystem::path pair_file(const std::filesystem::path& dir, const Hlc& hlc, std::string_view suffix) {
  return dir / (sort_key(hlc) + std::string(suffix));
}

}  // namespace

Result<std::int64_t, LibraryError> store_catalog_version(db::Connection& connection) {
  auto version = db::schema_version(connection);
  if (!version) return make_unexpected(LibraryError(version.error()));
  return *version;
}

Result<std::vector<Hlc>, IoError> snapshot_list(const ShareFs& share, const std::filesystem::path& dir) {
  auto entries = share.list(dir);
  if (!entries) {
    if (entries.error().is_not_found()) return std::vector<Hlc>{};
    return make_unexpected(entries.error());
  }
  std::vector<Hlc> stamps;
  for (const auto& entry : *entries) {
    const std::string_view name = entry.name;
    if (!name.ends_with(kSnapshotVectorSuffix)) continue;
    if (const auto hlc = hlc_parse_sort_key(name.substr(0, name.size() - kSnapshotVectorSuffix.size()))) {
      stamps.push_back(*hlc);
    }
  }
  std::stable_sort(stamps.begin(), stamps.end());
  return stamps;
}

Result<std::optional<SnapshotVector>, IoError> snapshot_vector_read(const ShareFs& share,
                                                                    const std::filesystem::path& dir, const Hlc& hlc) {
  auto bytes = share.read(pair_file(dir, hlc, kSnapshotVectorSuffix), kSnapshotVectorMaxBytes);
  if (!bytes) {
    if (bytes.error().is_not_found()) return std::optional<SnapshotVector>{};
    if (!bytes.error().is_too_large()) return make_unexpected(bytes.error());
  }
  Result<SnapshotVector, std::string> vector = make_unexpected(bytes ? std::string() : bytes.error().text());
  if (bytes) vector = snapshot_vector_from_json(*bytes);
  if (!vector) {
    log_warn("quillory::sync", "op log: a snapshot's vector could not be decoded",
             {{"error", vector.error()}, {"hlc", sort_key(hlc)}});
    return std::optional<SnapshotVector>{};
  }
  return std::optional<SnapshotVector>(std::move(*vector));
}

Result<std::vector<std::pair<Hlc, SnapshotVector>>, IoError> snapshot_list_with_vectors(
    const ShareFs& share, const std::filesystem::path& dir) {
  auto stamps = snapshot_list(share, dir);
  if (!stamps) return make_unexpected(stamps.error());
  std::vector<std::pair<Hlc, SnapshotVector>> snapshots;
  for (const auto& hlc : *stamps) {
    auto vector = snapshot_vector_read(share, dir, hlc);
    if (!vector) return make_unexpected(vector.error());
    if (*vector) snapshots.emplace_back(hlc, std::move(**vector));
  }
  return snapshots;
}

Status<IoError> snapshot_vector_write(const ShareFs& share, const std::filesystem::path& dir, const Hlc& hlc,
                                      const std::filesystem::path& database, const SnapshotVector& vector) {
  const std::string key = sort_key(hlc);
  if (auto published = share.publish_file(dir, key + std::string(kSnapshotDatabaseSuffix), database); !published) {
    return published;
  }
  return share.publish(dir, key + std::string(kSnapshotVectorSuffix), snapshot_vector_to_json(vector));
}

Status<IoError> snapshot_sidecars_remove(const std::filesystem::path& database) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    std::error_code ec;
    std::filesystem::remove(database.string() + suffix, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return make_unexpected(IoError::from_code(ec));
  }
  return {};
}

}  // namespace quillory
