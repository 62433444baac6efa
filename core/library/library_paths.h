#pragma once
// Where everything the program adds to a library lives (the ".quillory" folder beside the
// originals) and the conversion between absolute paths and the "/"-separated relative paths
// that the catalogue stores. Every function here is pure: none touches the disk.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"
#include "core/library/manifest.h"

namespace quillory {

std::filesystem::path dot_dir(const std::filesystem::path& root);
std::filesystem::path thumbnails_dir(const std::filesystem::path& root);
std::filesystem::path proxies_dir(const std::filesystem::path& root);
std::filesystem::path faces_dir(const std::filesystem::path& root);
std::filesystem::path masks_dir(const std::filesystem::path& root);
// Machine-learning artifacts, one folder per kind and format version below it.
std::filesystem::path derived_dir(const std::filesystem::path& root);
std::filesystem::path sync_dir(const std::filesystem::path& root);
std::filesystem::path snapshots_dir(const std::filesystem::path& root);
std::filesystem::path device_sync_dir(const std::filesystem::path& root, const Uuid& device);

// folder/<first two hex digits>/<64 hex digits>.<suffix>
std::filesystem::path sharded_file_path(const std::filesystem::path& folder, const ContentHash& hash,
                                        std::string_view suffix);
std::filesystem::path thumb_file_path(const std::filesystem::path& root, const ContentHash& hash,
                                      std::uint32_t size);
std::filesystem::path face_crop_path(const std::filesystem::path& root, const ContentHash& hash,
                                     const Uuid& face);
std::filesystem::path proxy_file_path(const std::filesystem::path& root, const ContentHash& hash);
std::filesystem::path subject_mask_path(const std::filesystem::path& root, const ContentHash& hash);

// Appends each "/"-separated piece of `relative` to the root, interpreting none of them. Only
// for paths this computer wrote itself: anything that reads, writes or deletes a file at a
// path that may have come from another computer uses library_path_resolve_checked.
std::filesystem::path library_path_resolve(const std::filesystem::path& root, std::string_view relative);

// library_path_resolve of a path that passed relative_path_is_safe; any other text is refused
// as PathOutsideRoot, since "..", absolute paths and hidden names could reach files outside the
// originals (or into ".quillory").
Result<std::filesystem::path, LibraryError> library_path_resolve_checked(const std::filesystem::path& root,
                                                                         std::string_view relative);

// A thumbnail row's stored path: only files this program writes under ".quillory/thumbnails/"
// are resolved; a row that names anything else (from another computer's snapshot, say) is
// refused as PathOutsideRoot.
Result<std::filesystem::path, LibraryError> library_thumb_path_resolve_checked(const std::filesystem::path& root,
                                                                               std::string_view stored);

// The path's components below the root joined with "/"; the root itself gives the empty text.
// PathOutsideRoot when the path does not lie under the root.
Result<std::string, LibraryError> library_path_relativize(const std::filesystem::path& root,
                                                          const std::filesystem::path& absolute);

// Not empty, no ":" and no "\", and every "/"-separated piece non-empty and not beginning
// with ".".
bool relative_path_is_safe(std::string_view relative);

// The text before the last "/", or the empty text.
std::string relative_path_parent(std::string_view relative);

// The library's log folder: beside this computer's catalogue file when the library lies on a
// network volume (or was opened offline), else .quillory/logs. Takes the parts of the open
// library it needs, so it can serve before the library handle exists.
std::filesystem::path logs_dir(const std::filesystem::path& root, bool on_network_volume,
                               const std::filesystem::path& catalog_file);

// "Quillory Library" in the user's profile folder; nothing is created.
Result<std::filesystem::path, LibraryError> default_library_location();

// Creating the ".quillory" folder of a new library.

// Builds thumbnails, proxies, logs and the manifest in a staging folder ".quillory.tmp.<uuid>"
// and moves it into place, replacing an empty ".quillory" but never a non-empty one. On failure
// the staging folder is removed and no half-built ".quillory" is left.
Status<LibraryError> library_layout_create(const std::filesystem::path& root, const Manifest& manifest);

}  // namespace quillory
