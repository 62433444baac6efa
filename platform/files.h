#pragma once
// The platform module: what the program asks of the operating system (files published or
// replaced safely, folders, descriptors, threads, the machine, libraries loaded at run time,
// folder watching). It uses only base.
//
// Whole-file reads and the two safe ways of putting a file in place: publishing a new file that
// never replaces an existing one, and replacing a file atomically. Both write a temporary file
// first, flush it to the device, move it into place and flush the folder, so that no reader
// sees a half-written file and a power cut leaves either the old state or the new file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "platform/owned_fd.h"

namespace quillory::platform {

inline std::string_view bytes_view(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A FIFO or device is not waited for (kind invalid argument, "... is not a regular file"): any
// file may have been put in place by another computer.
Result<std::string, IoError> read_file(const std::filesystem::path& path);
// The same, for files that others write (the shared library folder): a file larger than
// `max_bytes` is refused (kind file too large) instead of being read into memory.
Result<std::string, IoError> read_file(const std::filesystem::path& path, std::size_t max_bytes);

// The same for a file that others can plant links or FIFOs beside (a shared folder, the
// library's originals): the file must be a regular file below `folder` (itself trusted, however
// its path leads), reached without a link: a link as the file itself or as any folder on the way
// is refused (kind permission denied) before anything behind it is opened, and so is a path that
// is not below `folder`; a FIFO or device is not waited for (kind invalid argument).
Result<std::string, IoError> read_file_below(const std::filesystem::path& folder, const std::filesystem::path& path,
                                             std::size_t max_bytes);
// The checks of read_file_below, handing over the opened file for reading in parts (a large
// original that must not be held in memory whole): its descriptor (non-blocking: reads of a
// regular file never wait anyway) and its real path.
struct OpenedBelow {
  OwnedFd fd;
  std::filesystem::path real;
};
Result<OpenedBelow, IoError> open_regular_below(const std::filesystem::path& folder, const std::filesystem::path& path);

// The same checks for a file that another program (a database engine) will open itself: its
// real path, or the failure read_file_below would give.
Result<std::filesystem::path, IoError> regular_file_below(const std::filesystem::path& folder,
                                                          const std::filesystem::path& path);

// Folders and files of a tree that others can plant links and FIFOs in (the shared library
// folder). The caller trusts `base` (a folder the user chose, reached however its path leads);
// below it no link is followed: a path whose component is a link is refused (kind permission
// denied, "... is a symbolic link, which is not followed"), and a folder is created one
// component at a time, each checked the same way. Opening the whole path at once uses
// openat2(RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS) where the kernel has it, else a walk of
// openat(O_NOFOLLOW | O_DIRECTORY) per component.
enum class MissingFolders { Create, Refuse };
// `relative` must not climb ("..") nor be absolute; "" or "." is `base` itself.
Result<OwnedFd, IoError> open_folder_at(const OwnedFd& base, const std::filesystem::path& relative,
                                        MissingFolders missing);
// The same from a path: `folder` is `base` itself, a path below it, or relative to it.
Result<OwnedFd, IoError> open_folder_below(const std::filesystem::path& base, const std::filesystem::path& folder,
                                           MissingFolders missing);

// The regular file `name` (one component) of an opened folder: never through a link, never
// waiting for a FIFO's writer or reader (kind invalid argument, "... is not a regular file").
// Append creates the file when missing.
enum class FileAccess { Read, Append };
Result<OwnedFd, IoError> open_regular_at(const OwnedFd& folder, std::string_view name, FileAccess access);
// Reads it whole; a file larger than `max_bytes` is refused (kind file too large).
Result<std::string, IoError> read_file_at(const OwnedFd& folder, std::string_view name, std::size_t max_bytes);
// Creates the new file `name` (never one that exists, never through a link), writes every byte
// and flushes it to the device; a file created here but not completed is removed again.
Status<IoError> write_new_file_at(const OwnedFd& folder, std::string_view name, std::string_view bytes);
// publish_new_file and replace_file (below) inside an opened folder; `tmp` and `name` are
// names in it.
Status<IoError> publish_new_file_at(const OwnedFd& folder, std::string_view tmp, std::string_view name,
                                    std::string_view bytes);
Status<IoError> replace_file_at(const OwnedFd& folder, std::string_view tmp, std::string_view name,
                                std::string_view bytes);
// publish_new_file_at with the content of the local file `source`, copied a block at a time so
// that a large file is never held in memory.
Status<IoError> publish_new_file_copy_at(const OwnedFd& folder, const std::filesystem::path& source,
                                         std::string_view tmp, std::string_view name);
// Moves `from` over `to` (names in the folder), replacing it; never follows a link.
Status<IoError> rename_at(const OwnedFd& folder, std::string_view from, std::string_view to);
// The same only when nothing has the name `to`; else kind already exists, both left as they are.
Status<IoError> rename_no_replace_at(const OwnedFd& folder, std::string_view from, std::string_view to);
// Removes the entry `name` (a link itself, never its target).
Status<IoError> remove_at(const OwnedFd& folder, std::string_view name);

// realpath(3): every link followed, nothing left relative; none when the path does not exist.
std::optional<std::filesystem::path> real_path(const std::filesystem::path& path);

// Creates or truncates the file, writes every byte and flushes the file to the device.
Status<IoError> write_file_synced(const std::filesystem::path& path, std::string_view bytes);

// Creates a new file (never one that exists, never through a symbolic link) and writes every
// byte, without a flush: for files that may be lost in a power cut (caches). Files that must
// survive one are published with publish_new_file or replace_file below.
Status<IoError> write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Moves `from` to `to` only when nothing has the name `to`; else fails with kind already
// exists and leaves both untouched.
Status<IoError> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Both below create `tmp` afresh: whatever has that name already (a file left by a crash, a link
// planted in a shared folder) is removed first, never written through. `tmp` and `target` share
// one folder.

// Writes `bytes` to `tmp`, then moves it to `target` without replacing anything there. On
// failure `tmp` is removed and `target` is untouched; an existing target is kind already exists.
Status<IoError> publish_new_file(const std::filesystem::path& tmp, const std::filesystem::path& target,
                                 std::string_view bytes);

// Writes `bytes` to `tmp`, then renames it over `target`. On failure `tmp` is removed and the
// previous `target` stays as it was.
Status<IoError> replace_file(const std::filesystem::path& tmp, const std::filesystem::path& target,
                             std::string_view bytes);

namespace detail {
// The no-replace move for file systems that refuse renameat2's flag: a hard link fails when the
// name is taken; where hard links are refused too, a look before a plain rename.
Status<IoError> rename_no_replace_without_flag(const std::filesystem::path& from,
                                               const std::filesystem::path& to);
}  // namespace detail

}  // namespace quillory::platform
