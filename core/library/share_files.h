#pragma once
// The file rules of the library folder that several computers share: folders are created only
// inside a library folder that is really there and reached without links, and files are
// published complete and never over an existing one.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/base/content_hash.h"
#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/library/library_error.h"
#include "platform/files.h"
#include "platform/owned_fd.h"

namespace quillory {

// Opens `dir`, creating it with its missing parents when asked. When `dir` lies below a
// ".quillory" folder, only while that folder exists, so a share that is not mounted is never
// recreated empty, and without following a link from the library root down (others can plant
// one anywhere in the shared folder): a link on the way is refused (kind permission denied).
Result<platform::OwnedFd, IoError> share_dir_open(const std::filesystem::path& dir, platform::MissingFolders missing);
// The same, creating, for callers that only need the folder to be there.
Status<IoError> share_dir_create(const std::filesystem::path& dir);

// Puts `bytes` under dir/name as a new file that appears complete at once. Fails with kind
// already exists ("... is already on the share") when something has that name, leaving it
// untouched; the temporary file is removed on every failure.
Status<IoError> share_file_publish(const std::filesystem::path& dir, std::string_view name,
                                   std::string_view bytes);
// Removes the entry at `path` itself (a link, never its target), its folder reached as
// share_dir_open reaches it: a folder replaced by a link leads nowhere. Nothing there is kind
// not found.
Status<IoError> share_file_remove(const std::filesystem::path& path);
// Removes the entry at `path` (a link itself, never its target) when every folder between the
// library root and it is a real folder: an original's date folder replaced by a link to a folder
// outside is refused (kind permission denied), so nothing outside the library is removed.
Status<IoError> library_file_remove(const std::filesystem::path& root, const std::filesystem::path& path);

// The same with the content of the local file `source`, streamed rather than held in memory.
Status<IoError> share_file_publish_copy(const std::filesystem::path& dir, std::string_view name,
                                        const std::filesystem::path& source);

// The one way to store a content-addressed file of a library (thumbnail, face crop, ...) that
// other computers may read: published complete, and never over a file of the same name, whose
// content the name already fixes.
enum class NewFileOutcome { Written, AlreadyExisted };

// Creates the folder when missing (below a ".quillory" folder only while that exists). A path
// without folder or valid UTF-8 file name fails with "<path> has no directory and file name".
Result<NewFileOutcome, IoError> write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Thumbnails that the user interface rendered (for videos) and sends to be stored as they are.
struct VideoThumbPayload {
  std::uint32_t size = 0;  // the long edge in pixels: the size class in the file name
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;  // the encoded WebP file
};

struct ThumbFileWritten {
  std::filesystem::path path;
  std::uint32_t size = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Stores the bytes at thumb_file_path(root, hash, size) unless a file is there already; then
// that file stays and its own width and height (from its WebP header) are reported, the
// payload's when the header cannot be read. Io with the thumbnail's path on failure.
Result<ThumbFileWritten, LibraryError> thumb_file_write(const std::filesystem::path& root, const ContentHash& hash,
                                                        const VideoThumbPayload& payload);

}  // namespace quillory
