#pragma once
// A named lease in the library's leases folder: a small file that lets one computer at a time
// run a kind of work on a library shared by several. Taking it rests on exclusive creation and
// on renames to names that hold the taker's random token, so two computers never both win; the
// holder proves it is alive by renewing it. Every operation here blocks on file I/O: run them
// on blocking threads.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/device_context.h"

namespace quillory {

// The content of a lease file: which take it is, which computer holds it and until when it is
// live. Written as compact JSON; read leniently enough to accept the array form as well, and
// strictly enough that a half-written file is never taken for a lease.

// How long after its last renewal a lease stays live; every take writes it, and a larger value
// read from a file is bounded to it, so that no file can hold the lease for good.
inline constexpr std::uint64_t kLeaseTtlMs = 600'000;
// How far ahead of the reader's clock a heartbeat may lie and still count: a holder whose clock
// runs further ahead would otherwise keep the lease for as long as its clock is wrong.
inline constexpr std::uint64_t kLeaseMaxClockSkewMs = 300'000;

struct LeaseRecord {
  Uuid token;  // one take; kept by every renewal
  Uuid device_id;
  std::string device_name;
  std::uint64_t acquired_ms = 0;
  std::uint64_t heartbeat_ms = 0;
  std::uint64_t ttl_ms = kLeaseTtlMs;

  bool operator==(const LeaseRecord&) const = default;
};

// Compact JSON, keys token, device_id, device_name, acquired_ms, heartbeat_ms, ttl_ms.
std::string lease_record_encode(const LeaseRecord& record);

// The record, or none when the bytes are not a readable lease: all six keys are required (as
// an object, or as an array of the six values in that order), no key twice, the times
// non-negative integers and both UUIDs valid.
std::optional<LeaseRecord> lease_record_decode(std::string_view bytes);

// The last renewal plus the time to live (at most kLeaseTtlMs), saturating instead of wrapping.
std::uint64_t lease_live_until(const LeaseRecord& record);

// Live at `now` by the reader's clock: renewed within the time to live, and not stamped more
// than kLeaseMaxClockSkewMs ahead.
bool lease_is_live(const LeaseRecord& record, std::uint64_t now);
// The same rule for a lease last renewed (or a lease file last changed) at `renewed_ms`.
bool lease_is_live_at(std::uint64_t renewed_ms, std::uint64_t ttl_ms, std::uint64_t now);

inline constexpr int kLeaseAcquireAttempts = 8;
// A lease file that cannot be read is re-read this often, with this pause, before it is judged
// by its age: a writer on another computer may be in the middle of its write.
inline constexpr int kLeaseSettleRereads = 24;
inline constexpr std::chrono::milliseconds kLeaseSettlePause{20};

struct LeaseHandle {
  std::filesystem::path path;
  std::shared_ptr<const Clock> clock;
  Uuid token;
};

// A computer holding a live lease; a file that cannot be read names nobody (empty name, nil id).
struct LeaseHolder {
  std::string device_name;
  Uuid device_id;

  bool operator==(const LeaseHolder&) const = default;
};

// Taken (index 0), or held by another computer (index 1).
using LeaseAcquisition = std::variant<LeaseHandle, LeaseHolder>;

// A lease that is no longer live, or any lease of this same computer; the token read from it,
// none when its content could not be read.
struct LeaseStale {
  std::optional<Uuid> token;
};
struct LeaseVanished {};
using LeaseVerdict = std::variant<LeaseHolder, LeaseStale, LeaseVanished>;

// <root>/.quillory/leases
std::filesystem::path leases_dir(const std::filesystem::path& root);
// <root>/.quillory/leases/<name>.json
std::filesystem::path lease_file_path(const std::filesystem::path& root, std::string_view name);

// Creates the leases folder (only inside an existing .quillory folder), then takes the lease:
// a new file, or a stale one taken over; `held` when another computer's lease is live. A file
// this take created but could not write completely is removed again before the failure is
// returned, so that it does not block every computer until it ages out.
Result<LeaseAcquisition, IoError> lease_acquire(const std::filesystem::path& root, std::string_view name,
                                                std::string_view device_name, const Uuid& device_id,
                                                std::shared_ptr<const Clock> clock);

// Moves the heartbeat to now through a renewal file renamed over the lease file. True (nothing
// written) when the file no longer holds this take.
Result<bool, IoError> lease_renew(const LeaseHandle& handle);

// Deletes the lease file while it still holds this take; another take's file is left alone.
Status<IoError> lease_release(const LeaseHandle& handle);

// The computer holding a live lease other than this one's own; none when free, expired or own.
Result<std::optional<LeaseHolder>, IoError> lease_holder_read(const std::filesystem::path& root,
                                                              std::string_view name, const Uuid& device_id,
                                                              const Clock& clock);

// The file's bytes once they read as a lease, or the last bytes after the re-reads; none when
// there is no file.
Result<std::optional<std::string>, IoError> lease_read_settled(const std::filesystem::path& path);

// The record, only while the file holds this take's token.
Result<std::optional<LeaseRecord>, IoError> lease_read_own(const LeaseHandle& handle);

// The verdict on a lease file that is not this take's own, from its bytes and, when they are
// unreadable, from its last change.
Result<LeaseVerdict, IoError> lease_judge(const std::filesystem::path& path, std::string_view bytes,
                                          const Uuid& device_id, std::uint64_t now);

}  // namespace quillory
