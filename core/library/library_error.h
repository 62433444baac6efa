#pragma once
// The library store's one error enumeration. Its texts reach the interface unchanged.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/base/io_error.h"
#include "core/base/uuid.h"
#include "core/db/db_error.h"

namespace quillory {

enum class LibraryErrorKind {
  HomeUnresolvable,
  LocalDataDirUnresolvable,
  ThumbCacheDirUnresolvable,
  DeviceMalformed,
  Incompatible,
  PathOutsideRoot,
  ManifestMalformed,
  ManifestEncode,
  OpEncode,
  Io,
  ShareUnreachable,
  // The folder an import opened no longer lies at the library's path (a share that dropped).
  FolderGone,
  Database,
  Migration,
  AssetNotFound,
};

struct LibraryError {
  LibraryErrorKind kind = LibraryErrorKind::Io;
  std::filesystem::path path;  // the file or folder concerned
  std::filesystem::path root;  // PathOutsideRoot only
  std::string source;          // the lower-level failure's own text
  std::error_code io_code;     // Io only: the kind of the file-system failure
  std::uint32_t schema_version = 0;

  LibraryError() = default;
  // The one reading of a database failure in the store: Database with the layer's own text.
  explicit LibraryError(const db::DbError& error);

  static LibraryError home_unresolvable();
  static LibraryError local_data_dir_unresolvable();
  static LibraryError thumb_cache_dir_unresolvable();
  static LibraryError device_malformed(std::filesystem::path path, std::string source);
  static LibraryError incompatible(std::filesystem::path path, std::uint32_t schema_version);
  static LibraryError path_outside_root(std::filesystem::path root, std::filesystem::path path);
  static LibraryError manifest_malformed(std::filesystem::path path, std::string source);
  static LibraryError manifest_encode(std::string source);
  static LibraryError op_encode(std::string source);
  static LibraryError io(std::filesystem::path path, const IoError& source);
  static LibraryError share_unreachable(std::filesystem::path path);
  static LibraryError folder_gone(std::filesystem::path path);
  static LibraryError database(std::string source);
  static LibraryError migration(std::string source);
  // A change asked for an asset that no row holds: "asset {id} not found".
  static LibraryError asset_not_found(const Uuid& id);

  bool is_not_found() const {
    return kind == LibraryErrorKind::Io && io_code == std::errc::no_such_file_or_directory;
  }
  std::string message() const;
};

// The message of a database failure as the store reports it, for callers that answer in text.
std::string database_text(const db::DbError& error);

}  // namespace quillory
