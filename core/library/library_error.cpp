#include "core/library/library_error.h"

#include "core/base/path_text.h"

namespace quillory {
namespace {

LibraryError make(LibraryErrorKind kind, std::filesystem::path path = {}, std::string source = {}) {
  LibraryError e;
  e.kind = kind;
  e.path = std::move(path);
  e.source = std::move(source);
  return e;
}

}  // namespace

// SQLite's "database or disk is full" would send the user to the library's disk, a share; the
// store's databases (the catalogue and its local copies) are all in this computer's data folder.
LibraryError::LibraryError(const db::DbError& error)
    : kind(LibraryErrorKind::Database),
      source(error.is_full() ? "this computer's data folder, which holds the library's catalogue, is full (" +
                                   error.text() + ")"
                             : error.text()) {}

std::string database_text(const db::DbError& error) { return LibraryError(error).message(); }

LibraryError LibraryError::home_unresolvable() { return make(LibraryErrorKind::HomeUnresolvable); }
LibraryError LibraryError::local_data_dir_unresolvable() {
  return make(LibraryErrorKind::LocalDataDirUnresolvable);
}
LibraryError LibraryError::thumb_cache_dir_unresolvable() {
  return make(LibraryErrorKind::ThumbCacheDirUnresolvable);
}
LibraryError LibraryError::device_malformed(std::filesystem::path path, std::string source) {
  return make(LibraryErrorKind::DeviceMalformed, std::move(path), std::move(source));
}
LibraryError LibraryError::incompatible(std::filesystem::path path, std::uint32_t schema_version) {
  auto e = make(LibraryErrorKind::Incompatible, std::move(path));
  e.schema_version = schema_version;
  return e;
}
LibraryError LibraryError::path_outside_root(std::filesystem::path root, std::filesystem::path path) {
  auto e = make(LibraryErrorKind::PathOutsideRoot, std::move(path));
  e.root = std::move(root);
  return e;
}
LibraryError LibraryError::manifest_malformed(std::filesystem::path path, std::string source) {
  return make(LibraryErrorKind::ManifestMalformed, std::move(path), std::move(source));
}
LibraryError LibraryError::manifest_encode(std::string source) {
  return make(LibraryErrorKind::ManifestEncode, {}, std::move(source));
}
LibraryError LibraryError::op_encode(std::string source) {
  return make(LibraryErrorKind::OpEncode, {}, std::move(source));
}
LibraryError LibraryError::io(std::filesystem::path path, const IoError& source) {
  auto e = make(LibraryErrorKind::Io, std::move(path), source.message);
  e.io_code = source.code;
  return e;
}
LibraryError LibraryError::share_unreachable(std::filesystem::path path) {
  return make(LibraryErrorKind::ShareUnreachable, std::move(path));
}
LibraryError LibraryError::folder_gone(std::filesystem::path path) {
  return make(LibraryErrorKind::FolderGone, std::move(path));
}
LibraryError LibraryError::database(std::string source) {
  return make(LibraryErrorKind::Database, {}, std::move(source));
}
LibraryError LibraryError::migration(std::string source) {
  return make(LibraryErrorKind::Migration, {}, std::move(source));
}
LibraryError LibraryError::asset_not_found(const Uuid& id) {
  return make(LibraryErrorKind::AssetNotFound, {}, id.to_string());
}

std::string LibraryError::message() const {
  switch (kind) {
    case LibraryErrorKind::HomeUnresolvable:
      return "could not resolve the user home directory";
    case LibraryErrorKind::LocalDataDirUnresolvable:
      return "could not resolve this computer's local data directory";
    case LibraryErrorKind::ThumbCacheDirUnresolvable:
      return "could not resolve this computer's cache directory for thumbnails";
    case LibraryErrorKind::DeviceMalformed:
      return "device identity at " + path_text(path) + " is malformed: " + source;
    case LibraryErrorKind::Incompatible:
      return "library at " + path_text(path) + " declares incompatible schema version " +
             std::to_string(schema_version);
    case LibraryErrorKind::PathOutsideRoot:
      return "path " + path_text(path) + " is not under library root " + path_text(root);
    case LibraryErrorKind::ManifestMalformed:
      return "library manifest at " + path_text(path) + " is malformed: " + source;
    case LibraryErrorKind::ManifestEncode:
      return "failed to encode library manifest: " + source;
    case LibraryErrorKind::OpEncode:
      return "failed to encode an op of the change log: " + source;
    case LibraryErrorKind::Io:
      return "io error at " + path_text(path) + ": " + source;
    case LibraryErrorKind::ShareUnreachable:
      return "the library folder " + path_text(path) + " isn't reachable";
    case LibraryErrorKind::FolderGone:
      return "the library folder is no longer available";
    case LibraryErrorKind::Database:
      return "database error: " + source;
    case LibraryErrorKind::Migration:
      return "migration error: " + source;
    case LibraryErrorKind::AssetNotFound:
      return "asset " + source + " not found";
  }
  return "unknown library error";
}

}  // namespace quillory
