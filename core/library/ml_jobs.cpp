#include "core/library/ml_jobs.h"

#include <algorithm>

#include "core/compute/runtime.h"
#include "core/observability/log.h"

namespace quillory {
namespace {

constexpr std::string_view kTarget = "quillory::library::ml_job";

MlJobGuard admit(const std::shared_ptr<MlJobs>& jobs, MlLease& lease, CancelFlag cancel) {
  auto [stopped, sequence] = ml_job_register(lease, std::move(cancel));
  return MlJobGuard(jobs, std::move(stopped), sequence, lease.handle.token);
}

// A blocking thread that panicked or was cancelled, as the I/O error of the library root.
LibraryError blocking_failure(const std::filesystem::path& root, const TaskFailure& failure) {
  return LibraryError::io(root, IoError::with_message(std::errc::io_error, failure.text()));
}

void stop_registered(MlJobs& jobs) {
  if (!jobs.lease) return;
  for (const MlJob& job : jobs.lease->jobs) {
    if (job.cancel->load()) continue;
    job.stopped->store(true);
    job.cancel->store(true);
  }
}

asio::awaitable<void> release_job(std::shared_ptr<MlJobs> jobs, Uuid token, std::uint64_t sequence) {
  std::optional<MlLease> ended;
  {
    AsyncMutexGuard guard = co_await jobs->lock.lock();
    if (!jobs->lease || jobs->lease->handle.token != token) co_return;
    std::vector<MlJob>& registered = jobs->lease->jobs;
    if (!registered.empty()) {
      const auto removed =
          std::erase_if(registered, [sequence](const MlJob& job) { return job.sequence == sequence; });
      if (removed == 0 || !registered.empty()) co_return;
    }
    ended = std::move(jobs->lease);
    jobs->lease.reset();
  }
  ended->heartbeat.cancel();
  auto release_file = [jobs, handle = ended->handle] {
    std::lock_guard file(jobs->file_work);
    return lease_release(handle);
  };
  TaskResult<Status<IoError>> released = co_await run_blocking(std::move(release_file));
  if (!released) {
    log_warn(kTarget, "ml lease: the release task ended abnormally", {{"error", released.error().text()}});
  } else if (!*released) {
    log_warn(kTarget, "ml lease: releasing failed, its TTL will end it",
             {{"error", released->error().text()}});
  }
}

}  // namespace

MlJobGuard::~MlJobGuard() {
  if (!released_ && jobs_) spawn(release_job(std::move(jobs_), token_, sequence_));
}

std::pair<CancelFlag, std::uint64_t> ml_job_register(MlLease& lease, CancelFlag cancel) {
  CancelFlag stopped = cancel_flag_new();
  const std::uint64_t sequence = lease.next_sequence++;
  lease.jobs.push_back(MlJob{std::move(cancel), stopped, sequence});
  return {std::move(stopped), sequence};
}

asio::awaitable<Result<MlAdmission, LibraryError>> ml_lease_acquire(std::shared_ptr<MlJobs> jobs,
                                                                    MlLeaseOwner owner, CancelFlag cancel) {
  AsyncMutexGuard guard = co_await jobs->lock.lock();
  if (jobs->lease) co_return MlAdmission(admit(jobs, *jobs->lease, std::move(cancel)));

  auto take_file = [jobs, owner] {
    std::lock_guard file(jobs->file_work);
    return lease_acquire(owner.root, kMlLeaseName, owner.identity.name, owner.identity.id, owner.clock);
  };
  TaskResult<Result<LeaseAcquisition, IoError>> taken = co_await run_blocking(std::move(take_file));
  if (!taken) co_return make_unexpected(blocking_failure(owner.root, taken.error()));
  if (!*taken) co_return make_unexpected(LibraryError::io(owner.root, taken->error()));
  if (auto* holder = std::get_if<LeaseHolder>(&**taken)) co_return MlAdmission(std::move(*holder));

  LeaseHandle handle = std::get<LeaseHandle>(std::move(**taken));
  Task<void> heartbeat = spawn(ml_lease_heartbeat(jobs, handle.token));
  jobs->lease.emplace(MlLease{std::move(handle), std::move(heartbeat), {}, 0});
  co_return MlAdmission(admit(jobs, *jobs->lease, std::move(cancel)));
}

asio::awaitable<void> ml_lease_release(MlJobGuard guard) {
  guard.released_ = true;
  co_await release_job(guard.jobs_, guard.token_, guard.sequence_);
}

asio::awaitable<Result<std::optional<LeaseHolder>, LibraryError>> ml_lease_holder(MlLeaseOwner owner) {
  auto read_file = [owner] {
    return lease_holder_read(owner.root, kMlLeaseName, owner.identity.id, *owner.clock);
  };
  TaskResult<Result<std::optional<LeaseHolder>, IoError>> read = co_await run_blocking(std::move(read_file));
  if (!read) co_return make_unexpected(blocking_failure(owner.root, read.error()));
  if (!*read) co_return make_unexpected(LibraryError::io(owner.root, read->error()));
  co_return std::move(**read);
}

asio::awaitable<void> ml_lease_heartbeat(std::shared_ptr<MlJobs> jobs, Uuid token) {
  for (;;) {
    co_await sleep_for(jobs->renew_interval());
    std::optional<LeaseHandle> handle;
    {
      AsyncMutexGuard guard = co_await jobs->lock.lock();
      // A later lease of this registry has a heartbeat of its own.
      if (!jobs->lease || jobs->lease->handle.token != token) co_return;
      handle = jobs->lease->handle;
    }
    auto renew_file = [jobs, handle = std::move(*handle)] {
      std::lock_guard file(jobs->file_work);
      return lease_renew(handle);
    };
    TaskResult<Result<bool, IoError>> renewed = co_await run_blocking(std::move(renew_file));
    if (!renewed) {
      log_warn(kTarget, "ml lease: the heartbeat task ended abnormally", {{"error", renewed.error().text()}});
      continue;
    }
    if (!*renewed) {
      log_warn(kTarget, "ml lease: the heartbeat failed", {{"error", renewed->error().text()}});
      continue;
    }
    if (!**renewed) continue;

    std::optional<MlLease> lost;
    {
      AsyncMutexGuard guard = co_await jobs->lock.lock();
      if (jobs->lease && jobs->lease->handle.token == token) {
        lost = std::move(jobs->lease);
        jobs->lease.reset();
        log_warn(kTarget, "ml lease: lost to another device, cancelling the running jobs");
        for (const MlJob& job : lost->jobs) job.cancel->store(true);
      }
    }
    co_return;
  }
}

asio::awaitable<void> ml_jobs_stop(std::shared_ptr<MlJobs> jobs) {
  AsyncMutexGuard guard = co_await jobs->lock.lock();
  stop_registered(*jobs);
}

bool ml_jobs_try_stop(MlJobs& jobs) {
  std::optional<AsyncMutexGuard> guard = jobs.lock.try_lock();
  if (!guard) return false;
  stop_registered(jobs);
  return true;
}

}  // namespace quillory
