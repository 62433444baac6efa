#pragma once
// Snapshot pairs in the sync folder's `snapshots` folder: "<clock key>.sqlite", the database,
// and "<clock key>.vector.json", its vector. A snapshot is present once its vector is there; the
// database is always published first and removed last.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"
#include "core/oplog/hlc.h"
#include "core/sync/exchange/share_fs.h"
#include "core/sync/exchange/snapshot_vector.h"

namespace quillory {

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

}  // namespace quillory
