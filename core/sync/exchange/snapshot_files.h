#pragma once
// Snapshot pairs in the sync folder's `snapshots` folder: "<clock key>.sqlite", the database,
// and "<clock key>.vector.json", its vector. A snapshot is present once its vector is there; the
// database is always published first and removed last.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"
#include "core/oplog/hlc.h"
#include "core/sync/exchange/share_fs.h"

namespace quillory {

// The vector of a snapshot: the catalogue version it was taken from and, per device directory,
// the last segment that catalogue had applied. Written in one exact layout; read strictly.
struct SnapshotVector {
  std::int64_t catalog_version = 0;
  std::map<Uuid, std::uint64_t> devices;
  bool operator==(const SnapshotVector&) const = default;
};

// Two-space indentation, devices in id order, no line feed after the closing brace.
std::string snapshot_vector_to_json(const SnapshotVector& vector);

// An object with both keys once each (others ignored) or the array [catalog_version, devices];
// the error names the first problem.
Result<SnapshotVector, std::string> snapshot_vector_from_json(std::string_view text);

inline constexpr std::string_view kSnapshotDatabaseSuffix = ".sqlite";
inline constexpr std::string_view kSnapshotVectorSuffix = ".vector.json";
// A vector is a few lines per device; anything far larger is not one and is not read.
inline constexpr std::size_t kSnapshotVectorMaxBytes = 1024 * 1024;

// The highest applied migration of the catalogue, 0 for none.
Result<std::int64_t, LibraryError> store_catalog_version(db::Connection& connection);

// The stamps of the snapshots present, in clock order; empty when the folder is missing.
Result<std::vector<Hlc>, IoError> snapshot_list(const ShareFs& share, const std::filesystem::path& dir);

// None when the vector is missing, undecodable or larger than the cap (the latter two logged).
Result<std::optional<SnapshotVector>, IoError> snapshot_vector_read(const ShareFs& share,
                                                                    const std::filesystem::path& dir, const Hlc& hlc);

// The snapshots whose vector reads, in clock order.
Result<std::vector<std::pair<Hlc, SnapshotVector>>, IoError> snapshot_list_with_vectors(
    const ShareFs& share, const std::filesystem::path& dir);

// Publishes the local database file (streamed), then its vector; neither replaces an existing file.
Status<IoError> snapshot_vector_write(const ShareFs& share, const std::filesystem::path& dir, const Hlc& hlc,
                                      const std::filesystem::path& database, const SnapshotVector& vector);

// Removes a local database file and its "-journal", "-wal" and "-shm" companions; missing ones
// are passed over.
Status<IoError> snapshot_sidecars_remove(const std::filesystem::path& database);

// Each computer removes its own old snapshots, keeping the three newest, the newest usable one
// older than 30 days and the oldest usable one of the last 30 days, so that lagging computers
// and segment pruning still find one that covers them.

inline constexpr std::size_t kSnapshotsKeptNewest = 3;
inline constexpr std::uint64_t kSnapshotAgeLimitMs = 2'592'000'000ULL;

struct SnapshotCandidate {
  std::optional<std::int64_t> catalog_version;  // none without a readable vector
  Hlc hlc;
};

// The stamps to delete, newest first. Usable: a vector of the catalogue version `version`.
std::vector<Hlc> snapshot_keep_select(std::vector<SnapshotCandidate> candidates, std::int64_t version,
                                      std::int64_t now_ms);

// Deletes this computer's snapshots that the keep rule lets go (vector first, then database)
// and its databases left without a vector; other computers' files are never touched. Returns the
// number of snapshots deleted.
Result<std::uint64_t, IoError> snapshot_cleanup(const ShareFs& share, const Uuid& device, std::int64_t version,
                                                std::int64_t now_ms, const std::filesystem::path& dir);

}  // namespace quillory
