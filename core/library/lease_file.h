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
#include "core/library/lease_record.h"
#include "core/library/clock.h"

namespace quillory {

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
