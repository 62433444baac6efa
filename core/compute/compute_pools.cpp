/*
 * Starts the process's four thread pools and fits two of them to the performance mode. The
 * constructor sizes the foreground and background pools by the Auto profile; resize() later
 * replaces them under the write lock, while the import and helper pools keep the size the core
 * count gave them. The start handlers mark the threads of every pool but the foreground one, which
 * is how code learns where it runs. The free functions and the gates work on the single instance
 * from compute_pools().
 */
#include "core/compute/compute_pools.h"

#include <algorithm>

#include "core/base/panic.h"
#include "core/observability/log.h"
#include "platform/system_info.h"
#include "platform/threads.h"

namespace quillory {

namespace {

// A failed start ends in a panic, so callers take the pool without a check.
std::shared_ptr<ThreadPool> build_foreground(unsigned threads) {
  auto pool = ThreadPool::start("quillory-fg-", threads);
  if (!pool) panic("the OS starts the foreground pool's threads");
  return std::move(*pool);
}

std::shared_ptr<ThreadPool> build_background(unsigned threads) {
  auto pool = ThreadPool::start("quillory-bg-", threads, background_thread_start);
  if (!pool) panic("the OS starts the background pool's threads");
  return std::move(*pool);
}

}  // namespace

// Leaves one core free where there is more than one: 8 cores give 7 threads, 1 or 0 give 1.
unsigned import_pool_threads(unsigned logical_cores) { return logical_cores > 1 ? logical_cores - 1 : 1; }

ComputePools::ComputePools(unsigned logical_cores, std::uint64_t total_memory_bytes)
    : logical_cores_(std::max(1u, logical_cores)), total_memory_bytes_(total_memory_bytes) {
  // Uses the members, not the parameters: logical_cores_ has been raised to at least 1. The budget
  // must be set before the two pools read their thread counts from it.
  budget_ = compute_profile_for(PerformanceMode::Auto, logical_cores_, total_memory_bytes_).budget;
  foreground_ = build_foreground(budget_.foreground_threads);
  background_ = build_background(budget_.background_threads);
  auto imports = ThreadPool::start("quillory-imp-", import_pool_threads(logical_cores_), import_thread_start);
  if (!imports) panic("the OS starts the import pool's threads");
  import_pool_ = std::move(*imports);
  auto helpers = ThreadPool::start("quillory-help-", logical_cores_, helper_thread_start);
  if (!helpers) panic("the OS starts the helper pool's threads");
  helpers_ = std::move(*helpers);
}

void ComputePools::resize(PerformanceMode mode) {
  NamedSharedMutex::WriteGuard lock(lock_);
  const ComputeBudget next = compute_profile_for(mode, logical_cores_, total_memory_bytes_).budget;
  // A pool whose thread count stays the same is kept with its threads. Otherwise the new pool is
  // started first and then replaces this reference; whoever still shares the old pool keeps it
  // alive.
  if (next.foreground_threads != budget_.foreground_threads) {
    foreground_ = build_foreground(next.foreground_threads);
  }
  if (next.background_threads != budget_.background_threads) {
    background_ = build_background(next.background_threads);
  }
  mode_ = mode;
  // Stored last, since the comparisons above need the counts of the pools now running.
  budget_ = next;
}

// Returns a copy, which stays valid after the read guard is gone but may be outdated by a later
// resize().
ComputeBudget ComputePools::budget() const { return read().budget(); }

// C++ initializes a local static once, so threads that race on the first call get the same pools.
ComputePools& compute_pools() {
  // Lives for the whole process; jobs may still run on its pools when the process ends.
  static ComputePools* pools =
      new ComputePools(platform::logical_processor_count(), platform::total_memory_bytes());
  return *pools;
}

void compute_pools_resize(PerformanceMode mode) { compute_pools().resize(mode); }

ComputeBudget compute_budget() { return compute_pools().budget(); }

ComputePools::ReadGuard compute_pools_read() { return compute_pools().read(); }

namespace {
// Each thread has its own marks, false until a start handler sets one, so foreground threads and
// those outside the pools answer no to all three questions.
thread_local bool tl_background = false;
thread_local bool tl_import = false;
thread_local bool tl_helper = false;

// Acts on the calling thread; a failure is only logged and the thread works on.
void lowest_priority_or_warn(const char* warning) {
  auto lowered = platform::lowest_current_thread_priority();
  if (!lowered) log_warn("quillory::compute", warning, {{"error", lowered.error().text()}});
}

}  // namespace

bool on_background_thread() { return tl_background; }

bool on_import_thread() { return tl_import; }

bool on_helper_thread() { return tl_helper; }

// Import threads are marked as batch work instead of being lowered in priority.
void import_thread_start(std::size_t /*index*/) {
  tl_import = true;
  auto marked = platform::mark_current_thread_batch();
  if (!marked) {
    log_warn("quillory::compute", "could not mark an import thread as batch work", {{"error", marked.error().text()}});
  }
}

void helper_thread_start(std::size_t /*index*/) {
  tl_helper = true;
  lowest_priority_or_warn("could not give a helper thread the lowest priority");
}

// Must run on the new thread itself, because both the mark and the priority belong to the caller.
void background_thread_start(std::size_t /*index*/) {
  tl_background = true;
  auto lowered = platform::lower_current_thread_priority();
  if (!lowered) {
    log_warn("quillory::compute", "could not lower a background thread's priority",
             {{"error", lowered.error().text()}});
  }
}

BackgroundGate BackgroundGate::slot() {
  return BackgroundGate(compute_pools(), Flag::ParallelBackgroundJobs);
}

BackgroundGate BackgroundGate::activity() {
  return BackgroundGate(compute_pools(), Flag::BackgroundIgnoresActivity);
}

bool BackgroundGate::holds_back() const {
  // Read anew at each call, so the answer changes with the next resize(): once
  // parallel_background_jobs is true, the slot gate returns false.
  const ComputeBudget budget = pools_->budget();
  return flag_ == Flag::ParallelBackgroundJobs ? !budget.parallel_background_jobs
                                               : !budget.background_ignores_activity;
}

}  // namespace quillory
