#include "platform/fs_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/owned_fd.h"

namespace quillory::platform {

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::uint32_t kFolderMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM |
                                      IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

struct Pending {
  FsEventKind kind;
  Clock::time_point last;
  std::uint64_t order;  // of its first event, so that a batch keeps event order
};

bool is_within(const fs::path& path, const fs::path& folder) {
  auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end();
}

}  // namespace

struct FsWatcher::State {
  fs::path root;
  FsWatchOptions options;
  FsBatchHandler handler;
  OwnedFd inotify;
  OwnedFd wake;
  std::thread thread;

  std::unordered_map<int, fs::path> folder_of;
  std::map<fs::path, int> watch_of;
  std::set<fs::path> unwatched;
  std::map<fs::path, Pending> pending;
  std::uint64_t next_order = 0;
  bool rescan = false;
  std::vector<std::string> errors;
  std::vector<FsWatchFailure> newly_unwatched;
  Clock::time_point next_unwatched_pass;

  void note(const fs::path& path, FsEventKind kind) {
    auto [slot, inserted] = pending.try_emplace(path, Pending{kind, Clock::now(), next_order});
    if (inserted) {
      ++next_order;
    } else {
      slot->second.kind = kind;
      slot->second.last = Clock::now();
    }
  }

  // False when the folder could not be watched (it is then left to the timed passes).
  bool watch_one(const fs::path& folder, std::string& error) {
    if (watch_of.size() >= options.watch_limit) {
      error = std::make_error_code(std::errc::no_space_on_device).message();
      return false;
    }
    const int wd = inotify_add_watch(inotify.get(), folder.c_str(), kFolderMask);
    if (wd < 0) {
      error = std::strerror(errno);
      return false;
    }
    folder_of[wd] = folder;
    watch_of[folder] = wd;
    return true;
  }

  // Watches the folder and what lies below it. Files found in a folder that appeared are
  // reported as created: they may have been written before its watch was in place.
  void watch_tree(const fs::path& folder, bool report_contents) {
    std::string error;
    if (!watch_one(folder, error)) {
      if (unwatched.insert(folder).second) newly_unwatched.push_back({folder, error});
      return;
    }
    watch_contents(folder, report_contents);
  }

  void watch_contents(const fs::path& folder, bool report_contents) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& entry = it->path();
      std::error_code kind_ec;
      const fs::file_status status = it->symlink_status(kind_ec);
      if (kind_ec) continue;
      if (fs::is_directory(status)) {
        if (options.descend && !options.descend(entry)) continue;
        if (report_contents) note(entry, FsEventKind::Create);
        watch_tree(entry, report_contents);
      } else if (report_contents) {
        note(entry, FsEventKind::Create);
      }
    }
  }

  void unwatch_below(const fs::path& folder) {
    for (auto it = watch_of.lower_bound(folder); it != watch_of.end() && is_within(it->first, folder);) {
      inotify_rm_watch(inotify.get(), it->second);
      folder_of.erase(it->second);
      it = watch_of.erase(it);
    }
    for (auto it = unwatched.lower_bound(folder); it != unwatched.end() && is_within(*it, folder);) {
      it = unwatched.erase(it);
    }
  }

  void handle(const inotify_event& event) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      rescan = true;
      // Folders made while events were lost still need their watches.
      watch_tree(root, false);
      return;
    }
    const auto found = folder_of.find(event.wd);
    if (found == folder_of.end()) return;
    const fs::path folder = found->second;
    if ((event.mask & IN_IGNORED) != 0) {
      watch_of.erase(folder);
      folder_of.erase(event.wd);
      return;
    }
    if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
      if (folder == root) errors.push_back("the watched folder " + root.string() + " was removed or moved");
      return;  // a folder below the root is reported by its parent
    }
    const fs::path path = event.len > 0 ? folder / event.name : folder;
    const bool is_folder = (event.mask & IN_ISDIR) != 0;
    if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
      note(path, FsEventKind::Create);
      if (is_folder && (!options.descend || options.descend(path))) watch_tree(path, true);
    } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
      note(path, FsEventKind::Remove);
      if (is_folder) unwatch_below(path);
    } else if ((event.mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) != 0) {
      note(path, FsEventKind::Modify);
    }
  }

  void read_events() {
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    for (;;) {
      const ssize_t got = ::read(inotify.get(), buffer.data(), buffer.size());
      if (got <= 0) {
        if (got < 0 && errno != EAGAIN && errno != EINTR) errors.push_back(std::strerror(errno));
        return;
      }
      for (ssize_t at = 0; at < got;) {
        // The kernel aligns every record for inotify_event.
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        handle(*event);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  void unwatched_pass() {
    const Clock::time_point now = Clock::now();
    if (unwatched.empty() || now < next_unwatched_pass) return;
    next_unwatched_pass = now + options.unwatched_pass;
    const std::set<fs::path> folders = unwatched;
    for (const fs::path& folder : folders) {
      // Due at once: the pass is the folder's only news.
      pending[folder] = Pending{FsEventKind::Modify, now - options.debounce, next_order++};
      std::string error;
      if (!watch_one(folder, error)) continue;
      unwatched.erase(folder);
      watch_contents(folder, false);
    }
  }

  void emit_due() {
    const Clock::time_point now = Clock::now();
    std::vector<std::pair<std::uint64_t, FsEvent>> due;
    for (auto it = pending.begin(); it != pending.end();) {
      if (now - it->second.last < options.debounce) {
        ++it;
        continue;
      }
      due.push_back({it->second.order, FsEvent{it->second.kind, {it->first}, false}});
      it = pending.erase(it);
    }
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    FsBatch batch;
    batch.errors = std::exchange(errors, {});
    batch.unwatched = std::exchange(newly_unwatched, {});
    for (auto& [order, event] : due) batch.events.push_back(std::move(event));
    if (rescan) {
      batch.events.push_back(FsEvent{FsEventKind::Modify, {root}, true});
      rescan = false;
    }
    if (batch.errors.empty() && batch.events.empty() && batch.unwatched.empty()) return;
    handler(std::move(batch));
  }

  // Reads events as they come, but hands due paths on at most once per tick, so that a burst
  // becomes a few batches of many paths.
  void run() {
    next_unwatched_pass = Clock::now() + options.unwatched_pass;
    Clock::time_point next_emit = Clock::now() + options.tick;
    std::array<pollfd, 2> fds{pollfd{inotify.get(), POLLIN, 0}, pollfd{wake.get(), POLLIN, 0}};
    for (;;) {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_emit - Clock::now());
      const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
      if (ready < 0 && errno != EINTR) {
        errors.push_back(std::strerror(errno));
        emit_due();
        return;
      }
      if ((fds[1].revents & POLLIN) != 0) return;
      if ((fds[0].revents & POLLIN) != 0) read_events();
      if (Clock::now() < next_emit) continue;
      next_emit = Clock::now() + options.tick;
      unwatched_pass();
      emit_due();
    }
  }
};

FsWatcher::FsWatcher(std::unique_ptr<State> state) : state_(std::move(state)) {}

FsWatcher::~FsWatcher() {
  const std::uint64_t one = 1;
  if (::write(state_->wake.get(), &one, sizeof one) < 0) {
    // The eventfd cannot be full after one write; nothing else stops the thread.
  }
  if (state_->thread.joinable()) state_->thread.join();
}

Result<std::unique_ptr<FsWatcher>, std::string> FsWatcher::start(const fs::path& root, FsWatchOptions options,
                                                                 FsBatchHandler handler) {
  auto state = std::make_unique<State>();
  state->root = root;
  state->options = std::move(options);
  state->handler = std::move(handler);
  state->inotify = OwnedFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!state->inotify.is_open()) return make_unexpected(std::string(std::strerror(errno)));
  state->wake = OwnedFd(eventfd(0, EFD_CLOEXEC));
  if (!state->wake.is_open()) return make_unexpected(std::string(std::strerror(errno)));
  // Every folder is watched before the watcher is handed out, so nothing written after that is
  // missed.
  std::string error;
  if (!state->watch_one(root, error)) return make_unexpected("cannot watch " + root.string() + ": " + error);
  state->watch_contents(root, false);
  State* raw = state.get();
  state->thread = std::thread([raw] { raw->run(); });
  return std::unique_ptr<FsWatcher>(new FsWatcher(std::move(state)));
}

}  // namespace quillory::platform
