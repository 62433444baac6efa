#pragma once
// This computer's running machine-learning jobs on one library and the "ml" lease they share:
// the first job takes the lease file, later ones join it, a heartbeat task renews it while any
// job runs, and the last job to end deletes it. A lease lost to another computer, or a library
// folder that stops answering, cancels the registered jobs.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/compute/async_semaphore.h"
#include "core/compute/task.h"
#include "core/jobs/cancel_flag.h"
#include "core/library/lease_file.h"
#include "core/library/device_context.h"
#include "core/library/library_error.h"

namespace quillory {

inline constexpr std::string_view kMlLeaseName = "ml";
inline constexpr std::chrono::seconds kMlLeaseRenewInterval{180};

// Who asks for the lease: the library's root and this computer as the library knows it.
struct MlLeaseOwner {
  std::filesystem::path root;
  DeviceIdentity identity;
  std::shared_ptr<const Clock> clock;
};

struct MlJob {
  CancelFlag cancel;
  CancelFlag stopped;  // set only when the library folder stops answering
  std::uint64_t sequence = 0;
};

struct MlLease {
  LeaseHandle handle;
  Task<void> heartbeat;
  std::vector<MlJob> jobs;  // in registration order
  std::uint64_t next_sequence = 0;
};

// The registry of one library. Shared by the library handle, every job guard and the heartbeat.
class MlJobs {
 public:
  explicit MlJobs(std::chrono::steady_clock::duration renew_interval = kMlLeaseRenewInterval)
      : renew_interval_(renew_interval) {}
  MlJobs(const MlJobs&) = delete;
  MlJobs& operator=(const MlJobs&) = delete;

  std::chrono::steady_clock::duration renew_interval() const { return renew_interval_; }

  // The registry lock: held across a whole take, briefly by everything else.
  AsyncMutex lock;
  std::optional<MlLease> lease;  // guarded by lock; empty while no job runs

  // Held by the blocking file work on this registry's lease file, so that a release waits for
  // a renewal that is already writing and no renewal can bring a deleted file back.
  std::mutex file_work;

 private:
  std::chrono::steady_clock::duration renew_interval_;
};

// What a running job holds. Hand it back with ml_lease_release; one dropped without that is
// released by a task of its own.
class MlJobGuard {
 public:
  MlJobGuard(std::shared_ptr<MlJobs> jobs, CancelFlag stopped, std::uint64_t sequence, Uuid token)
      : jobs_(std::move(jobs)), stopped_(std::move(stopped)), sequence_(sequence), token_(token) {}
  MlJobGuard(MlJobGuard&& other) noexcept
      : jobs_(std::move(other.jobs_)),
        stopped_(std::move(other.stopped_)),
        sequence_(other.sequence_),
        token_(other.token_),
        released_(std::exchange(other.released_, true)) {}
  MlJobGuard& operator=(MlJobGuard&&) = delete;
  MlJobGuard(const MlJobGuard&) = delete;
  MlJobGuard& operator=(const MlJobGuard&) = delete;
  ~MlJobGuard();

  // True when the job was stopped because the library folder stopped answering.
  bool stopped() const { return stopped_->load(); }
  std::uint64_t sequence() const { return sequence_; }
  const Uuid& token() const { return token_; }

 private:
  friend asio::awaitable<void> ml_lease_release(MlJobGuard guard);

  std::shared_ptr<MlJobs> jobs_;
  CancelFlag stopped_;
  std::uint64_t sequence_;
  Uuid token_;
  bool released_ = false;
};

// Admitted (index 0), or another computer holds a live lease (index 1).
using MlAdmission = std::variant<MlJobGuard, LeaseHolder>;

// Admits the job: joins the lease this computer holds already, or takes the lease file on a
// blocking thread and starts its heartbeat. Io with the root as path when the take fails.
asio::awaitable<Result<MlAdmission, LibraryError>> ml_lease_acquire(std::shared_ptr<MlJobs> jobs,
                                                                    MlLeaseOwner owner, CancelFlag cancel);

// Only under the registry lock: a new stopped flag and the next sequence number.
std::pair<CancelFlag, std::uint64_t> ml_job_register(MlLease& lease, CancelFlag cancel);

// Ends the job; the last one stops the heartbeat and deletes the lease file while it is still
// this take's. Failures are only logged.
asio::awaitable<void> ml_lease_release(MlJobGuard guard);

// The live lease of another computer, read from the file (the registry is not asked).
asio::awaitable<Result<std::optional<LeaseHolder>, LibraryError>> ml_lease_holder(MlLeaseOwner owner);

// Renews the lease of `token` every renew interval until the registry no longer holds it; a
// lost lease is taken out of the registry and its jobs are cancelled.
asio::awaitable<void> ml_lease_heartbeat(std::shared_ptr<MlJobs> jobs, Uuid token);

// The library folder does not answer: every registered job not yet cancelled is marked stopped,
// then cancelled. The first waits for the registry lock; the second only tries it and answers
// false when it is busy.
asio::awaitable<void> ml_jobs_stop(std::shared_ptr<MlJobs> jobs);
bool ml_jobs_try_stop(MlJobs& jobs);

}  // namespace quillory
