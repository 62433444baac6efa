#include "core/library/lease_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "core/base/json_io.h"
#include "core/base/path_text.h"
#include "core/library/library_paths.h"
#include "core/library/share_files.h"
#include "core/library/share_temporaries.h"
#include "platform/files.h"

namespace quillory {

namespace {

std::uint64_t clock_now(const Clock& clock) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(0, clock.now()));
}

// A lease is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kLeaseFileMaxBytes = 64 * 1024;

// A name in the leases folder, whose folder is opened afresh for each step without following a
// link from the library root: others may have replaced any folder on the way.
struct LeaseEntry {
  platform::OwnedFd folder;
  std::string name;
};

Result<LeaseEntry, IoError> entry_of(const std::filesystem::path& path) {
  auto folder = share_dir_open(path.parent_path(), platform::MissingFolders::Refuse);
  if (!folder) return make_unexpected(folder.error());
  return LeaseEntry{std::move(*folder), path.filename().string()};
}

// The file's bytes; none when there is no file. What cannot be a lease (a file too large, a
// folder, a FIFO, a link) reads as empty, unreadable content, which is judged by its age like
// any other and so is taken over once it is old: a broken lease, not a failure for good.
Result<std::optional<std::string>, IoError> read_if_present(const std::filesystem::path& path) {
  Result<LeaseEntry, IoError> entry = entry_of(path);
  if (!entry) {
    if (entry.error().is_not_found()) return std::optional<std::string>();
    return make_unexpected(entry.error());
  }
  Result<std::string, IoError> bytes = platform::read_file_at(entry->folder, entry->name, kLeaseFileMaxBytes);
  if (bytes) return std::optional<std::string>(std::move(*bytes));
  if (bytes.error().is_not_found()) return std::optional<std::string>();
  if (bytes.error().is_too_large() || bytes.error().code == std::errc::invalid_argument ||
      bytes.error().code == std::errc::permission_denied) {
    return std::optional<std::string>(std::string());
  }
  return make_unexpected(bytes.error());
}

// The entry's last change; none when it has gone. A link is judged itself, not its target.
Result<std::optional<std::uint64_t>, IoError> changed_ms_of(const std::filesystem::path& path) {
  Result<LeaseEntry, IoError> entry = entry_of(path);
  if (!entry) {
    if (entry.error().is_not_found()) return std::optional<std::uint64_t>();
    return make_unexpected(entry.error());
  }
  struct stat info {};
  if (::fstatat(entry->folder.get(), entry->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::optional<std::uint64_t>();
    return make_unexpected(IoError::from_errno(errno));
  }
  const std::int64_t changed_ms =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
  return std::optional<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(0, changed_ms)));
}

// 0 when every byte is written (and, when `synced`, on the device), else the errno of the failure.
int write_all(int fd, std::string_view bytes, bool synced) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  if (!synced) return 0;
  return ::fsync(fd) == 0 ? 0 : errno;
}

enum class Creation { Created, Existed };

// Creates `path` only when nothing has that name, then writes and flushes the bytes. A file
// created here but not completed is removed again: left behind, its unreadable content would
// hold the lease for everyone until it ages out.
Result<Creation, IoError> create_exclusive(const std::filesystem::path& path, std::string_view bytes,
                                           bool synced = true) {
  Result<LeaseEntry, IoError> entry = entry_of(path);
  if (!entry) return make_unexpected(entry.error());
  int fd = -1;
  do {
    fd = ::openat(entry->folder.get(), entry->name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == EEXIST) return Creation::Existed;
    return make_unexpected(IoError::from_errno(errno));
  }
  int failure = write_all(fd, bytes, synced);
  // Closing reports write-back failures on some file systems (NFS), so its result counts.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlinkat(entry->folder.get(), entry->name.c_str(), 0);
    return make_unexpected(IoError::from_errno(failure));
  }
  return Creation::Created;
}

// Removes the entry itself (a planted link, never its target). A folder planted under a lease's
// name is removed when empty; one with content stays under the stale name it was moved to,
// where it holds no lease.
Status<IoError> remove_file(const std::filesystem::path& path) {
  Result<LeaseEntry, IoError> entry = entry_of(path);
  if (!entry) return make_unexpected(entry.error());
  if (::unlinkat(entry->folder.get(), entry->name.c_str(), 0) == 0) return {};
  if (errno != EISDIR) return make_unexpected(IoError::from_errno(errno));
  if (::unlinkat(entry->folder.get(), entry->name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOTEMPTY ||
      errno == EEXIST) {
    return {};
  }
  return make_unexpected(IoError::from_errno(errno));
}

// Both names lie in the leases folder.
Status<IoError> rename_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
  Result<LeaseEntry, IoError> entry = entry_of(from);
  if (!entry) return make_unexpected(entry.error());
  return platform::rename_at(entry->folder, entry->name, to.filename().string());
}

LeaseHolder holder_of(const std::optional<LeaseRecord>& record) {
  if (!record) return LeaseHolder{};
  return LeaseHolder{record->device_name, record->device_id};
}

std::filesystem::path sibling(const std::filesystem::path& path, std::string_view suffix) {
  std::string name = path.filename().empty() ? std::string("lease") : path.filename().string();
  return path.parent_path() / (name + std::string(suffix));
}

enum class Takeover { Retry, Done };

// A guard older than this was left by a taker that died mid-takeover; a live one is held for
// milliseconds.
constexpr std::uint64_t kTakeoverGuardStaleMs = 120'000;
constexpr int kTakeoverGuardWaits = 250;

// Whether the guard file at `guard` is a leftover of a taker that died; a guard that vanished
// meanwhile is no leftover.
Result<bool, IoError> guard_is_leftover(const std::filesystem::path& guard, std::uint64_t now) {
  Result<std::optional<std::uint64_t>, IoError> changed = changed_ms_of(guard);
  if (!changed) return make_unexpected(changed.error());
  if (!*changed) return false;
  return !lease_is_live_at(**changed, kTakeoverGuardStaleMs, now);
}

// Takeovers run one at a time under a guard file created exclusively beside the lease: two
// takers that judged the same stale lease would otherwise both move the name aside, the second
// moving the lease the first had just created, and a third taker could claim the emptied name
// before it was put back.
Result<bool, IoError> guard_take(const std::filesystem::path& guard, const Uuid& token, const Clock& clock) {
  for (int wait = 0; wait < kTakeoverGuardWaits; ++wait) {
    // Only the name matters to other takers, so the guard is not flushed: a holder's renewal
    // landing while a taker waits on the disk would send the taker round again.
    Result<Creation, IoError> created = create_exclusive(guard, token.to_string(), false);
    if (!created) return make_unexpected(created.error());
    if (*created == Creation::Created) return true;
    Result<bool, IoError> leftover = guard_is_leftover(guard, clock_now(clock));
    if (!leftover) return make_unexpected(leftover.error());
    if (*leftover) {
      if (Status<IoError> removed = remove_file(guard); !removed && !removed.error().is_not_found()) {
        return make_unexpected(removed.error());
      }
      continue;
    }
    std::this_thread::sleep_for(kLeaseSettlePause);
  }
  return false;
}

// Moves a stale lease aside under a name holding this take's token and deletes it when it is
// still what was judged stale (`judged`: none for unreadable content); content that changed
// meanwhile, a renewal included, is put back without replacing a lease that a third computer
// created since, and judged anew by the caller: a renewal by a holder whose clock runs far
// behind is still stale. Runs under the takeover guard.
Result<std::variant<Takeover, LeaseHolder>, IoError> take_over_guarded(const std::filesystem::path& path,
                                                                       const Uuid& token,
                                                                       const std::optional<LeaseRecord>& judged) {
  using Outcome = std::variant<Takeover, LeaseHolder>;
  // The lease may have been taken over and taken anew while this taker waited for the guard.
  Result<std::optional<std::string>, IoError> current = read_if_present(path);
  if (!current) return make_unexpected(current.error());
  if (!*current || lease_record_decode(**current) != judged) return Outcome(Takeover::Retry);

  const std::filesystem::path aside = sibling(path, ".stale-" + token.to_string());
  if (Status<IoError> moved = rename_entry(path, aside); !moved) {
    if (moved.error().is_not_found()) return Outcome(Takeover::Retry);
    return make_unexpected(moved.error());
  }
  Result<std::optional<std::string>, IoError> copy = judged ? lease_read_settled(aside) : read_if_present(aside);
  if (!copy) return make_unexpected(copy.error());
  // Nothing to put back: a copy under this take's own name vanished.
  if (!*copy) return Outcome(Takeover::Retry);
  const std::optional<LeaseRecord> copied = lease_record_decode(**copy);
  // A renewal keeps the token and moves the heartbeat, so the whole record is compared.
  if (copied == judged) {
    if (Status<IoError> removed = remove_file(aside); !removed) return make_unexpected(removed.error());
    return Outcome(Takeover::Retry);
  }
  Result<Creation, IoError> put_back = create_exclusive(path, **copy);
  if (!put_back) return make_unexpected(put_back.error());
  if (Status<IoError> removed = remove_file(aside); !removed) return make_unexpected(removed.error());
  return Outcome(Takeover::Retry);
}

Result<std::variant<Takeover, LeaseHolder>, IoError> take_over(const std::filesystem::path& path,
                                                               const Uuid& token,
                                                               const std::optional<LeaseRecord>& judged,
                                                               const Clock& clock) {
  const std::filesystem::path guard = sibling(path, ".takeover");
  Result<bool, IoError> guarded = guard_take(guard, token, clock);
  if (!guarded) return make_unexpected(guarded.error());
  // Another taker has been at it for seconds: the lease is theirs to settle, held by nobody known.
  if (!*guarded) return std::variant<Takeover, LeaseHolder>(LeaseHolder{});
  auto outcome = take_over_guarded(path, token, judged);
  // Only this take's own guard is removed: one judged a leftover may have been replaced.
  Result<std::optional<std::string>, IoError> held = read_if_present(guard);
  if (held && *held && **held == token.to_string()) (void)remove_file(guard);
  return outcome;
}

}  // namespace

std::filesystem::path leases_dir(const std::filesystem::path& root) { return dot_dir(root) / "leases"; }

std::filesystem::path lease_file_path(const std::filesystem::path& root, std::string_view name) {
  return leases_dir(root) / (std::string(name) + ".json");
}

Result<std::optional<std::string>, IoError> lease_read_settled(const std::filesystem::path& path) {
  Result<std::optional<std::string>, IoError> bytes = read_if_present(path);
  for (int reread = 0; bytes && *bytes && !lease_record_decode(**bytes) && reread < kLeaseSettleRereads;
       ++reread) {
    std::this_thread::sleep_for(kLeaseSettlePause);
    bytes = read_if_present(path);
  }
  return bytes;
}

Result<LeaseVerdict, IoError> lease_judge(const std::filesystem::path& path, std::string_view bytes,
                                          const Uuid& device_id, std::uint64_t now) {
  if (std::optional<LeaseRecord> record = lease_record_decode(bytes)) {
    if (record->device_id != device_id && lease_is_live(*record, now))
      return LeaseVerdict(holder_of(record));
    return LeaseVerdict(LeaseStale{record->token});
  }
  Result<std::optional<std::uint64_t>, IoError> changed = changed_ms_of(path);
  if (!changed) return make_unexpected(changed.error());
  if (!*changed) return LeaseVerdict(LeaseVanished{});
  // A last change stamped far in the future holds the lease no longer than a heartbeat would.
  if (lease_is_live_at(**changed, kLeaseTtlMs, now)) return LeaseVerdict(LeaseHolder{});
  return LeaseVerdict(LeaseStale{});
}

Result<LeaseAcquisition, IoError> lease_acquire(const std::filesystem::path& root, std::string_view name,
                                                std::string_view device_name, const Uuid& device_id,
                                                std::shared_ptr<const Clock> clock) {
  if (Status<IoError> made = share_dir_create(leases_dir(root)); !made) return make_unexpected(made.error());
  const std::filesystem::path path = lease_file_path(root, name);
  const Uuid token = Uuid::new_v4();
  for (int attempt = 0; attempt < kLeaseAcquireAttempts; ++attempt) {
    const std::uint64_t now = clock_now(*clock);
    const LeaseRecord record{token, device_id, std::string(device_name), now, now, kLeaseTtlMs};
    if (Result<Creation, IoError> created = create_exclusive(path, lease_record_encode(record)); !created) {
      return make_unexpected(created.error());
    }
    Result<std::optional<std::string>, IoError> settled = lease_read_settled(path);
    if (!settled) return make_unexpected(settled.error());
    if (!*settled) continue;
    const std::optional<LeaseRecord> found = lease_record_decode(**settled);
    if (found && found->token == token) return LeaseAcquisition(LeaseHandle{path, std::move(clock), token});

    Result<LeaseVerdict, IoError> verdict = lease_judge(path, **settled, device_id, clock_now(*clock));
    if (!verdict) return make_unexpected(verdict.error());
    if (std::holds_alternative<LeaseVanished>(*verdict)) continue;
    if (const auto* holder = std::get_if<LeaseHolder>(&*verdict)) return LeaseAcquisition(*holder);

    auto taken = take_over(path, token, found, *clock);
    if (!taken) return make_unexpected(taken.error());
    if (const auto* holder = std::get_if<LeaseHolder>(&*taken)) return LeaseAcquisition(*holder);
  }
  return make_unexpected(IoError::with_message(
      std::errc::io_error, "the lease " + path_text(path) + " kept changing while acquiring it"));
}

Result<std::optional<LeaseRecord>, IoError> lease_read_own(const LeaseHandle& handle) {
  Result<std::optional<std::string>, IoError> bytes = read_if_present(handle.path);
  if (!bytes) return make_unexpected(bytes.error());
  if (!*bytes) return std::optional<LeaseRecord>();
  std::optional<LeaseRecord> record = lease_record_decode(**bytes);
  if (!record || record->token != handle.token) return std::optional<LeaseRecord>();
  return record;
}

Result<bool, IoError> lease_renew(const LeaseHandle& handle) {
  Result<std::optional<LeaseRecord>, IoError> own = lease_read_own(handle);
  if (!own) return make_unexpected(own.error());
  if (!*own) return true;
  LeaseRecord record = **own;
  record.heartbeat_ms = clock_now(*handle.clock);
  const std::filesystem::path renewal = handle.path.parent_path() / share_temporary_name(handle.path.filename().string());
  Result<LeaseEntry, IoError> entry = entry_of(renewal);
  if (!entry) return make_unexpected(entry.error());
  // The slow part, writing and flushing the renewal, comes before the last look at the lease, so
  // that a takeover can only slip into the read and rename that follow it.
  if (Status<IoError> written = platform::write_new_file_at(entry->folder, entry->name, lease_record_encode(record));
      !written) {
    return make_unexpected(written.error());
  }
  Result<std::optional<LeaseRecord>, IoError> still_own = lease_read_own(handle);
  if (!still_own || !*still_own) {
    (void)platform::remove_at(entry->folder, entry->name);
    if (!still_own) return make_unexpected(still_own.error());
    return true;
  }
  if (Status<IoError> moved = platform::rename_at(entry->folder, entry->name, handle.path.filename().string());
      !moved) {
    (void)platform::remove_at(entry->folder, entry->name);
    return make_unexpected(moved.error());
  }
  // A takeover that moved the lease aside just before the rename may still delete it as stale:
  // the lease is this take's only while the file still holds it afterwards.
  Result<std::optional<LeaseRecord>, IoError> after = lease_read_own(handle);
  if (!after) return make_unexpected(after.error());
  return !*after;
}

Status<IoError> lease_release(const LeaseHandle& handle) {
  Result<std::optional<LeaseRecord>, IoError> own = lease_read_own(handle);
  if (!own) return make_unexpected(own.error());
  if (!*own) return {};
  Status<IoError> removed = remove_file(handle.path);
  if (!removed && removed.error().is_not_found()) return {};
  return removed;
}

Result<std::optional<LeaseHolder>, IoError> lease_holder_read(const std::filesystem::path& root,
                                                              std::string_view name, const Uuid& device_id,
                                                              const Clock& clock) {
  const std::filesystem::path path = lease_file_path(root, name);
  Result<std::optional<std::string>, IoError> settled = lease_read_settled(path);
  if (!settled) return make_unexpected(settled.error());
  if (!*settled) return std::optional<LeaseHolder>();
  Result<LeaseVerdict, IoError> verdict = lease_judge(path, **settled, device_id, clock_now(clock));
  if (!verdict) return make_unexpected(verdict.error());
  if (const auto* holder = std::get_if<LeaseHolder>(&*verdict)) return std::optional<LeaseHolder>(*holder);
  return std::optional<LeaseHolder>();
}

namespace {

std::optional<Uuid> uuid_field(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return Uuid::parse(value.get_ref<const std::string&>());
}

// nlohmann reads a non-negative integer as unsigned; negative and fractional numbers (and
// integers beyond 64 bits, which become floating point) are refused.
std::optional<std::uint64_t> millis_field(const Json& value) {
  if (!value.is_number_unsigned()) return std::nullopt;
  return value.get<std::uint64_t>();
}

std::optional<LeaseRecord> record_from(const Json& token, const Json& device_id, const Json& device_name,
                                       const Json& acquired, const Json& heartbeat, const Json& ttl) {
  auto token_value = uuid_field(token);
  auto device_value = uuid_field(device_id);
  auto acquired_value = millis_field(acquired);
  auto heartbeat_value = millis_field(heartbeat);
  auto ttl_value = millis_field(ttl);
  if (!token_value || !device_value || !device_name.is_string() || !acquired_value || !heartbeat_value ||
      !ttl_value) {
    return std::nullopt;
  }
  return LeaseRecord{*token_value,    *device_value,    device_name.get<std::string>(),
                     *acquired_value, *heartbeat_value, *ttl_value};
}

}  // namespace

std::string lease_record_encode(const LeaseRecord& record) {
  Json json = Json::object();
  json["token"] = record.token.to_string();
  json["device_id"] = record.device_id.to_string();
  json["device_name"] = record.device_name;
  json["acquired_ms"] = record.acquired_ms;
  json["heartbeat_ms"] = record.heartbeat_ms;
  json["ttl_ms"] = record.ttl_ms;
  return json_write_compact(json);
}

std::optional<LeaseRecord> lease_record_decode(std::string_view bytes) {
  Result<Json, std::string> parsed = json_parse_strict(bytes);
  if (!parsed) return std::nullopt;
  const Json& json = *parsed;
  if (json.is_array()) {
    if (json.size() != 6) return std::nullopt;
    return record_from(json[0], json[1], json[2], json[3], json[4], json[5]);
  }
  if (!json.is_object()) return std::nullopt;
  static constexpr const char* kKeys[] = {"token",       "device_id",    "device_name",
                                          "acquired_ms", "heartbeat_ms", "ttl_ms"};
  for (const char* key : kKeys) {
    if (!json.contains(key)) return std::nullopt;
  }
  return record_from(json.at("token"), json.at("device_id"), json.at("device_name"), json.at("acquired_ms"),
                     json.at("heartbeat_ms"), json.at("ttl_ms"));
}

namespace {

std::uint64_t live_until(std::uint64_t renewed_ms, std::uint64_t ttl_ms) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t ttl = std::min(ttl_ms, kLeaseTtlMs);
  return ttl > kMax - renewed_ms ? kMax : renewed_ms + ttl;
}

}  // namespace

std::uint64_t lease_live_until(const LeaseRecord& record) { return live_until(record.heartbeat_ms, record.ttl_ms); }

bool lease_is_live_at(std::uint64_t renewed_ms, std::uint64_t ttl_ms, std::uint64_t now) {
  const bool too_far_ahead = renewed_ms > now && renewed_ms - now > kLeaseMaxClockSkewMs;
  return !too_far_ahead && live_until(renewed_ms, ttl_ms) >= now;
}

bool lease_is_live(const LeaseRecord& record, std::uint64_t now) {
  return lease_is_live_at(record.heartbeat_ms, record.ttl_ms, now);
}

}  // namespace quillory
