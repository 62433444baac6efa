/*
 * Opens, fills and clears folders of a shared library through folder descriptors. share_dir_open
 * finds the enclosing ".quillory" folder and walks down from it; publishing and share_file_remove
 * then work by name inside the descriptor it returns. publish_with holds the steps common to both
 * kinds of publishing, write_new_file turns its "already exists" error into a normal outcome, and
 * thumb_file_write builds on that. Temporary names carry the computer id held by
 * share_temporaries, which has to be set beforehand for the sweep to recognise leftovers as this
 * computer's.
 */
#include "core/library/share_files.h"

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <utility>
#include <webp/decode.h>

#include "core/base/path_text.h"
#include "core/library/library_paths.h"
#include "core/library/share_temporaries.h"
#include "platform/files.h"

namespace quillory {

namespace {

// The nearest of `dir` and its ancestors named exactly ".quillory", or an empty path.
std::filesystem::path enclosing_library_folder(const std::filesystem::path& dir) {
  // Works on the text alone: "/n/.quillory/thumbs/ab" gives "/n/.quillory".
  for (auto p = dir; !p.empty(); p = p.parent_path()) {
    if (p.filename() == ".quillory") return p;
    // The parent of "/" is "/" itself, so without this check the loop would not end for an
    // absolute path.
    if (p.parent_path() == p) break;
  }
  return {};
}

IoError already_on_share(const std::filesystem::path& target) {
  return IoError::with_message(std::errc::file_exists, path_text(target) + " is already on the share");
}

// Removes `path`'s last component inside its opened folder.
Status<IoError> remove_from(Result<platform::OwnedFd, IoError> folder, const std::filesystem::path& path) {
  // The open result is passed in whole so that both removers share this check. The descriptor is
  // owned here and stays open until the removal is done.
  if (!folder) return make_unexpected(folder.error());
  return platform::remove_at(*folder, path.filename().native());
}

}  // namespace

Result<platform::OwnedFd, IoError> share_dir_open(const std::filesystem::path& dir, platform::MissingFolders missing) {
  const auto library_folder = enclosing_library_folder(dir);
  if (library_folder.empty()) {
    // Outside a library folder there is no mount to guard, so missing parents are created in the
    // ordinary way.
    if (missing == platform::MissingFolders::Create) {
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      if (ec) return make_unexpected(IoError::from_code(ec));
    }
    return platform::open_folder_below(dir, ".", platform::MissingFolders::Refuse);
  }
  // Refuse applies here even when the caller asked for creation: the library folder itself must
  // already exist, and what is missing below it may be made.
  auto dot = platform::open_folder_below(library_folder.parent_path(), library_folder.filename(),
                                         platform::MissingFolders::Refuse);
  if (!dot) {
    // Missing and "not a directory" both become the "is not there" message. Other errors, such as
    // permission denied, keep their kind for the caller.
    if (!dot.error().is_not_found() && dot.error().code != std::errc::not_a_directory) {
      return make_unexpected(dot.error());
    }
    return make_unexpected(IoError::with_message(std::errc::no_such_file_or_directory,
                                                 "the library folder of " + path_text(dir) + " is not there"));
  }
  // For "/n/.quillory/thumbs/ab" the relative part is "thumbs/ab"; for the library folder itself
  // it is ".".
  return platform::open_folder_at(*dot, dir.lexically_relative(library_folder), missing);
}

Status<IoError> share_dir_create(const std::filesystem::path& dir) {
  auto opened = share_dir_open(dir, platform::MissingFolders::Create);
  if (!opened) return make_unexpected(opened.error());
  return {};
}

Status<IoError> share_file_remove(const std::filesystem::path& path) {
  return remove_from(share_dir_open(path.parent_path(), platform::MissingFolders::Refuse), path);
}

Status<IoError> library_file_remove(const std::filesystem::path& root, const std::filesystem::path& path) {
  // Starts at the library root because originals lie outside ".quillory", where share_dir_open has
  // no library folder to walk down from. Refuse keeps a removal from creating folders.
  return remove_from(platform::open_folder_below(root, path.parent_path(), platform::MissingFolders::Refuse), path);
}

namespace {

// `put` moves the content from a temporary name to the target (names in the opened folder)
// without replacing anything.
template <class Put>
Status<IoError> publish_with(const std::filesystem::path& dir, std::string_view name, Put put) {
  auto folder = share_dir_open(dir, platform::MissingFolders::Create);
  if (!folder) return make_unexpected(folder.error());
  const auto target = dir / name;
  // Looking first spares the write when the file is there already; the no-replace move below
  // is what guarantees that an existing file is never replaced.
  struct stat info {};
  // The name is copied because a string_view need not end in a null byte. With AT_SYMLINK_NOFOLLOW
  // even a dangling link counts as taking the name.
  if (::fstatat(folder->get(), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return make_unexpected(already_on_share(target));
  }
  // The temporary file lies in the target's own folder, so the final step is a move within one
  // folder.
  const std::string tmp = share_temporary_name(name);
  auto published = put(*folder, tmp);
  // Another computer may publish the name after the look above; its file stays, and the caller
  // gets the same error as from the early check.
  if (!published && published.error().is_already_exists()) return make_unexpected(already_on_share(target));
  return published;
}

}  // namespace

Status<IoError> share_file_publish(const std::filesystem::path& dir, std::string_view name,
                                   std::string_view bytes) {
  return publish_with(dir, name, [&](const platform::OwnedFd& folder, std::string_view tmp) {
    return platform::publish_new_file_at(folder, tmp, name, bytes);
  });
}

Status<IoError> share_file_publish_copy(const std::filesystem::path& dir, std::string_view name,
                                        const std::filesystem::path& source) {
  return publish_with(dir, name, [&](const platform::OwnedFd& folder, std::string_view tmp) {
    return platform::publish_new_file_copy_at(folder, source, tmp, name);
  });
}

Result<NewFileOutcome, IoError> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  const auto folder = path.parent_path();
  const auto name = path.filename();
  // "a.webp" has no folder, "dir/" has no file name and "dir/.." names a folder, so all three are
  // refused before anything is created.
  if (folder.empty() || name.empty() || name == "." || name == ".." || !utf8_valid(name.native())) {
    return make_unexpected(
        IoError::with_message(std::errc::invalid_argument, path_text(path) + " has no directory and file name"));
  }
  const auto published = share_file_publish(folder, name.native(), bytes);
  if (published) return NewFileOutcome::Written;
  // The name fixes the content, so a file already there serves the caller as well as a new one and
  // is no error.
  if (published.error().is_already_exists()) return NewFileOutcome::AlreadyExisted;
  return make_unexpected(published.error());
}

namespace {

// A thumbnail already in the shared folder may be anyone's file; one this large is not ours.
constexpr std::size_t kThumbFileMaxBytes = 32 << 20;

std::optional<std::pair<std::uint32_t, std::uint32_t>> webp_dimensions(const std::filesystem::path& path) {
  const auto bytes = platform::read_file(path, kThumbFileMaxBytes);
  if (!bytes) return std::nullopt;
  int width = 0;
  int height = 0;
  // WebPGetInfo reads the header without decoding pixels and returns 0 when the header is not
  // valid.
  if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), &width, &height)) {
    return std::nullopt;
  }
  return std::pair{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

}  // namespace

Result<ThumbFileWritten, LibraryError> thumb_file_write(const std::filesystem::path& root, const ContentHash& hash,
                                                        const VideoThumbPayload& payload) {
  auto path = thumb_file_path(root, hash, payload.size);
  const auto outcome = write_new_file(path, platform::bytes_view(payload.bytes));
  if (!outcome) return make_unexpected(LibraryError::io(path, outcome.error()));
  ThumbFileWritten written{path, payload.size, payload.width, payload.height};
  if (*outcome == NewFileOutcome::AlreadyExisted) {
    // With a payload of 512 x 288 and a stored file of 512 x 384, 512 x 384 is reported. The size
    // stays the payload's, because the path was built from it.
    if (const auto existing = webp_dimensions(path)) std::tie(written.width, written.height) = *existing;
  }
  return written;
}

}  // namespace quillory
