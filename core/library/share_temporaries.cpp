#include "core/library/share_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <optional>

#include "core/library/library_paths.h"
#include "platform/owned_fd.h"

namespace quillory {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kUuidText = 36;
// The deepest a file of the ".quillory" folder lies (sync/<computer>/<folder>/<file>), and one more.
constexpr int kSweepDepth = 4;

struct NamingComputer {
  std::mutex mutex;
  Uuid id;
};

NamingComputer& naming_computer() {
  static NamingComputer computer;
  return computer;
}

// The computer a temporary name of this program carries; none for any other name.
std::optional<Uuid> temporary_owner(std::string_view name) {
  const std::size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  const std::string_view rest = name.substr(mark + kTemporaryMark.size());
  if (rest.size() != 2 * kUuidText + 1 || rest[kUuidText] != '-') return std::nullopt;
  if (!Uuid::parse(rest.substr(kUuidText + 1))) return std::nullopt;
  return Uuid::parse(rest.substr(0, kUuidText));
}

std::uint64_t sweep_folder(int folder, const ShareTemporarySweep& sweep, int depth) {
  const int listed = ::dup(folder);
  if (listed < 0) return 0;
  DIR* entries = ::fdopendir(listed);
  if (entries == nullptr) {
    ::close(listed);
    return 0;
  }
  std::uint64_t removed = 0;
  // The kind the listing gives spares a look at every thumbnail of the share; only a temporary
  // name, a folder and an entry of unknown kind are looked at.
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const bool folder_kind = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
    const bool ours = share_temporary_owned(sweep, name);
    if (!folder_kind && !ours) continue;
    struct stat info {};
    if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      if (depth + 1 >= kSweepDepth) continue;
      platform::OwnedFd inner(::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (inner.is_open()) removed += sweep_folder(inner.get(), sweep, depth + 1);
      continue;
    }
    if (share_temporary_remove_stale(sweep, folder, entry->d_name, info)) ++removed;
  }
  ::closedir(entries);
  return removed;
}

}  // namespace

void share_temporaries_set_computer(const Uuid& computer) {
  NamingComputer& naming = naming_computer();
  std::lock_guard lock(naming.mutex);
  naming.id = computer;
}

Uuid share_temporaries_computer() {
  NamingComputer& naming = naming_computer();
  std::lock_guard lock(naming.mutex);
  return naming.id;
}

std::string share_temporary_name(std::string_view final_name) {
  return std::string(final_name) + std::string(kTemporaryMark) + share_temporaries_computer().to_string() + "-" +
         Uuid::new_v4().to_string();
}

ShareTemporarySweep share_temporary_sweep_at(const Uuid& computer, std::chrono::system_clock::time_point now) {
  return ShareTemporarySweep{computer, now - kShareTemporaryAge};
}

bool share_temporary_owned(const ShareTemporarySweep& sweep, std::string_view name) {
  return sweep.computer != Uuid{} && temporary_owner(name) == sweep.computer;
}

bool share_temporary_remove_stale(const ShareTemporarySweep& sweep, int folder, const char* name, const struct stat& info) {
  if (!S_ISREG(info.st_mode) || !share_temporary_owned(sweep, name)) return false;
  if (std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec) >= sweep.before) return false;
  // A copy of an import still being written is locked by it (it is given the source's old
  // modification time before its move into place).
  platform::OwnedFd held(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!held.is_open() || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0) return false;
  return ::unlinkat(folder, name, 0) == 0;
}

std::uint64_t share_temporaries_sweep(const std::filesystem::path& root, const Uuid& computer,
                                      std::chrono::system_clock::time_point now) {
  if (computer == Uuid{}) return 0;
  const std::filesystem::path hidden = dot_dir(root);
  platform::OwnedFd folder(::open(hidden.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.is_open()) return 0;
  return sweep_folder(folder.get(), share_temporary_sweep_at(computer, now), 0);
}

}  // namespace quillory
