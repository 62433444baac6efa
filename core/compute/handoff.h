#pragma once
// Closures that the idle-core threads hand to a thread of normal priority, which runs them in the
// order they came. What wakes a waiting task (a channel's send, an executor's queue) takes locks
// that normal threads wait on, and an idle-class thread preempted while it holds one would keep
// them waiting for as long as the processors stay busy. Handing over takes no lock: a lock-free
// list and a semaphore. A handle is shared; when the last one goes, the thread runs what it was
// given and ends.
#include <memory>

#include "core/compute/unique_function.h"

namespace quillory {

class Handoff {
 public:
  using Work = UniqueFunction<void()>;

  // Starts the thread ("quillory-handoff"); a thread that cannot be started is a panic.
  Handoff();
  ~Handoff();
  Handoff(const Handoff&) = delete;
  Handoff& operator=(const Handoff&) = delete;

  // Safe from any thread, at any priority. The work must not throw.
  void hand(Work work);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quillory
