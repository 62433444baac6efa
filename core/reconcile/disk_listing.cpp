/*
 * Lists the regular files below a library root with their sizes and times, and separately names
 * the folders whose content could not be fully learned. Each requested folder is opened piece by
 * piece from the root, then walked depth first through open descriptors instead of full paths, so
 * links below the root are not followed. Stale share temporaries are removed during the walk and
 * do not appear in the listing.
 */
#include "core/reconcile/disk_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/base/path_text.h"
#include "core/import/file_times.h"
#include "core/import/walk_rules.h"
#include "platform/owned_fd.h"

namespace quillory {
namespace {

using platform::OwnedFd;

// O_NOFOLLOW guards only the last component of a path, which is why folders are opened one name at
// a time.
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A folder that vanished or turned into a link between listing and opening holds nothing;
// any other failure leaves its content unknown.
bool means_absent(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }

// Holds references to the listing and the sweep, so both must outlive it.
class Walk {
 public:
  Walk(DiskListing& out, const ShareTemporarySweep& sweep) : out_(out), sweep_(sweep) {}

  // Takes over `fd`, an open folder whose stored path is `rel` ("" or "a/b").
  void folder(OwnedFd fd, const std::string& rel, bool recursive) {
    DIR* dir = ::fdopendir(fd.get());
    if (dir == nullptr) {
      unreadable(rel, recursive);
      return;
    }
    // From here closedir closes the descriptor; keeping it in `fd` as well would close it twice.
    fd.release();  // the listing owns it now
    std::vector<std::string> names;
    bool complete = read_names(dir, names);
    // Readdir gives no fixed order; sorting makes the walk of each folder repeatable.
    std::sort(names.begin(), names.end());
    const int dfd = ::dirfd(dir);
    const std::string prefix = rel.empty() ? std::string() : rel + "/";
    for (const std::string& name : names) {
      struct stat info {};
      if (::fstatat(dfd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry deleted since it was read is simply gone; any other failure makes the folder
        // incomplete.
        if (errno != ENOENT) complete = false;
        continue;
      }
      if (S_ISREG(info.st_mode)) {
        out_.entries.push_back(
            DiskEntry{prefix + name, static_cast<std::uint64_t>(info.st_size), stat_time_ms(info.st_mtim)});
      } else if (S_ISDIR(info.st_mode) && recursive) {
        OwnedFd child(::openat(dfd, name.c_str(), kOpenFolder));
        if (!child.is_open()) {
          if (!means_absent(errno)) unreadable(prefix + name, true);
          continue;
        }
        folder(std::move(child), prefix + name, true);
      }
    }
    ::closedir(dir);
    // Entries that were read stay in the listing, so a folder can have entries and still be named
    // unreadable; a file absent from it is then not proven gone.
    if (!complete) unreadable(rel, recursive);
  }

  void unreadable(const std::string& rel, bool recursive) { out_.unreadable.push_back(ReconcileFolder{rel, recursive}); }

 private:
  // False when the listing broke off part-way.
  bool read_names(DIR* dir, std::vector<std::string>& names) const {
    for (;;) {
      // Readdir returns null both at the end and on error, and only errno tells them apart, so it
      // is cleared before each call.
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) return errno == 0;
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      if (stale_temporary_removed(::dirfd(dir), entry->d_name)) continue;
      // A name that is not valid UTF-8 skips the ignore rules and is listed.
      if (utf8_valid(name) && is_ignored_entry_name(name)) continue;
      names.emplace_back(name);
    }
  }

  // Ownership is judged by name first, so only matching entries cost a stat. When the removal does
  // not happen, the entry goes on through the normal rules.
  bool stale_temporary_removed(int folder, const char* name) const {
    if (!share_temporary_owned(sweep_, name)) return false;
    struct stat info {};
    return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           share_temporary_remove_stale(sweep_, folder, name, info);
  }

  DiskListing& out_;
  const ShareTemporarySweep& sweep_;
};

struct Opened {
  OwnedFd fd;
  int error = 0;
};

// The folder opened from the root one piece at a time, no piece a link.
Opened open_below_root(int root_fd, const std::string& rel) {
  // A duplicate, because the walk takes over the descriptor it is given and the root's must stay
  // open for the next folder. An empty path returns this duplicate.
  Opened opened{OwnedFd(::fcntl(root_fd, F_DUPFD_CLOEXEC, 0)), 0};
  std::size_t start = 0;
  while (opened.fd.is_open() && start < rel.size()) {
    // For "a/b" the pieces are "a" and "b"; with no slash left, the piece runs to the end.
    const std::size_t slash = std::min(rel.find('/', start), rel.size());
    const std::string piece = rel.substr(start, slash - start);
    OwnedFd next(::openat(opened.fd.get(), piece.c_str(), kOpenFolder));
    // Errno is saved before the assignment below, which may close the previous folder and change
    // it.
    opened.error = next.is_open() ? 0 : errno;
    opened.fd = std::move(next);
    start = slash + 1;
  }
  if (!opened.fd.is_open() && opened.error == 0) opened.error = errno;
  return opened;
}

}  // namespace

// Whether a stored path lies inside the folder, the folder itself excluded. A folder "a" holds
// "a/b", and "a/b/c" only when recursive; the slash test keeps out "ab/c".
bool path_in_folder(std::string_view rel, const ReconcileFolder& folder) {
  std::string_view rest = rel;
  if (!folder.path.empty()) {
    if (rel.size() <= folder.path.size() + 1 || !rel.starts_with(folder.path) || rel[folder.path.size()] != '/') {
      return false;
    }
    rest = rel.substr(folder.path.size() + 1);
  }
  if (rest.empty()) return false;
  return folder.recursive || rest.find('/') == std::string_view::npos;
}

bool path_in_any_folder(std::string_view rel, const std::vector<ReconcileFolder>& folders) {
  return std::any_of(folders.begin(), folders.end(),
                     [&](const ReconcileFolder& folder) { return path_in_folder(rel, folder); });
}

DiskListing reconcile_list_tree(const std::filesystem::path& root, const ShareTemporarySweep& sweep) {
  return reconcile_list_folders(root, {ReconcileFolder{"", true}}, sweep);
}

DiskListing reconcile_list_folders(const std::filesystem::path& root, const std::vector<ReconcileFolder>& folders,
                                   const ShareTemporarySweep& sweep) {
  DiskListing listing;
  Walk walk(listing, sweep);
  // The root may itself be reached through a link; below it nothing is.
  const OwnedFd root_fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const ReconcileFolder& folder : folders) {
    // Without the root, every requested folder is reported as unknown, not as empty.
    if (root_fd.get() < 0) {
      walk.unreadable(folder.path, folder.recursive);
      continue;
    }
    Opened opened = open_below_root(root_fd.get(), folder.path);
    if (!opened.fd.is_open()) {
      // A folder that is gone adds nothing to either list, so its files count as absent.
      if (!means_absent(opened.error)) walk.unreadable(folder.path, folder.recursive);
      continue;
    }
    walk.folder(std::move(opened.fd), folder.path, folder.recursive);
  }
  return listing;
}

}  // namespace quillory
