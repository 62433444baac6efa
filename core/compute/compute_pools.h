#pragma once
// The process-wide compute pools: a foreground pool ("quillory-fg-N") for work the user waits
// for and a background pool ("quillory-bg-N", below-normal priority) for batch work, sized by
// the performance mode and the machine. Beside them, two pools that are never resized: the
// import pool ("quillory-imp-N", one thread fewer than there are cores, normal
// threads marked as batch work) on which an import's pictures spread out, and the helper pool
// ("quillory-help-N", one thread per core at the lowest nice value) whose threads help the
// foreground's and the background's row loops; a caller waits for a helper's row, so those
// threads must not be the ones that give way to every other thread.
// The import is work the user asked for and waits for: beside other programs its threads keep
// nearly a fair share of the processors, where the idle scheduling class would leave them none
// while anything else runs. Inside the program the foreground comes first through the core the
// import leaves free: a normal thread that wakes waits for a lowered one's time slice to end,
// and every hand-over of a page's call would wait so were every core the import's.
// Pool handles are shared: a job that cloned one keeps that pool alive after a resize replaced
// it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/named_lock.h"
#include "core/compute/compute_profile.h"
#include "core/compute/thread_pool.h"

namespace quillory {

// The start handler of the background pool's threads, and how a thread knows it is one.

// Lowers the calling thread to below-normal priority; a failure is logged as a warning and
// the thread keeps its normal priority.
void background_thread_start(std::size_t index);

// Whether the calling thread is one of the background pool's, so that work it splits up stays
// at its priority.
bool on_background_thread();

// The start handler of the import pool's threads: marks them as batch work (a failure is logged
// as a warning and the thread keeps its policy).
void import_thread_start(std::size_t index);
bool on_import_thread();

// The start handler of the helper pool's threads: the lowest nice value (a failure is logged as a
// warning and the thread keeps its priority).
void helper_thread_start(std::size_t index);
bool on_helper_thread();

// The import pool's size: all cores but one, which the program's foreground keeps.
unsigned import_pool_threads(unsigned logical_cores);

class ComputePools {
 public:
  // Sizes for `auto` and builds both pools. A core count of 0 counts as 1.
  ComputePools(unsigned logical_cores, std::uint64_t total_memory_bytes);
  ComputePools(const ComputePools&) = delete;
  ComputePools& operator=(const ComputePools&) = delete;

  // Fixed after creation, so read without the lock.
  unsigned logical_cores() const { return logical_cores_; }
  std::uint64_t total_memory_bytes() const { return total_memory_bytes_; }

  // Sizes for the mode; rebuilds a pool only when its thread count changes, and stores the
  // mode and the whole budget either way.
  void resize(PerformanceMode mode);

  ComputeBudget budget() const;

  // Shared-lock access: clone the handle needed and let the guard go.
  class ReadGuard {
   public:
    explicit ReadGuard(const ComputePools& pools) : lock_(pools.lock_), pools_(pools) {}
    const std::shared_ptr<ThreadPool>& foreground() const { return pools_.foreground_; }
    const std::shared_ptr<ThreadPool>& background() const { return pools_.background_; }
    // Never resized: their size follows the machine's.
    const std::shared_ptr<ThreadPool>& import_pool() const { return pools_.import_pool_; }
    const std::shared_ptr<ThreadPool>& helpers() const { return pools_.helpers_; }
    // The pool the calling thread belongs to (the foreground one for any thread of none), for
    // work that splits itself up where it runs.
    const std::shared_ptr<ThreadPool>& this_threads() const {
      if (on_import_thread()) return pools_.import_pool_;
      if (on_helper_thread()) return pools_.helpers_;
      return on_background_thread() ? pools_.background_ : pools_.foreground_;
    }
    // The threads that help a row loop of the calling thread's: the helper pool, except for an
    // import thread, whose work stays off the core it leaves to the foreground.
    ThreadPool* row_helpers() const { return on_import_thread() ? nullptr : pools_.helpers_.get(); }
    const ComputeBudget& budget() const { return pools_.budget_; }
    PerformanceMode mode() const { return pools_.mode_; }

   private:
    NamedSharedMutex::ReadGuard lock_;
    const ComputePools& pools_;
  };
  ReadGuard read() const { return ReadGuard(*this); }

 private:
  const unsigned logical_cores_;
  const std::uint64_t total_memory_bytes_;
  mutable NamedSharedMutex lock_{"compute pools lock"};
  std::shared_ptr<ThreadPool> foreground_;
  std::shared_ptr<ThreadPool> background_;
  std::shared_ptr<ThreadPool> import_pool_;
  std::shared_ptr<ThreadPool> helpers_;
  ComputeBudget budget_;
  PerformanceMode mode_ = PerformanceMode::Auto;
};

// The process-wide pools, created on first use from the machine's processors and memory.
ComputePools& compute_pools();

void compute_pools_resize(PerformanceMode mode);
ComputeBudget compute_budget();
ComputePools::ReadGuard compute_pools_read();

// The two gates of background yielding: each answers true while the light profile is in force,
// so that background jobs queue for the background slot and pause for the user's activity.
class BackgroundGate {
 public:
  enum class Flag { ParallelBackgroundJobs, BackgroundIgnoresActivity };

  // The gate of the background slot and the gate of the activity pause, on the process's pools.
  static BackgroundGate slot();
  static BackgroundGate activity();

  BackgroundGate(const ComputePools& pools, Flag flag) : pools_(&pools), flag_(flag) {}

  // True while background jobs must hold back: the negation of the flag it reads.
  bool holds_back() const;

 private:
  const ComputePools* pools_;
  Flag flag_;
};

}  // namespace quillory
