#pragma once
// Locks with a name. C++ has no poisoned locks, so these keep the rule of the program's shared
// state by hand: a holder that leaves its critical section by an exception marks the lock
// broken, and the next taker fails with "<name> not poisoned" instead of reading torn state.
#include <atomic>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "core/base/panic.h"

namespace quillory {

namespace detail {
class PoisonFlag {
 public:
  explicit PoisonFlag(std::string_view name) : name_(name) {}
  void check(std::source_location where) const {
    if (poisoned_.load(std::memory_order_acquire)) {
      panic(std::string(name_) + " not poisoned", where);
    }
  }
  void mark() { poisoned_.store(true, std::memory_order_release); }
  std::string_view name() const { return name_; }

 private:
  std::string_view name_;
  std::atomic<bool> poisoned_{false};
};

// Remembers how many exceptions were in flight when the lock was taken, so that leaving by an
// exception can be told from an ordinary release.
class UnwindWatch {
 public:
  UnwindWatch() : entry_(std::uncaught_exceptions()) {}
  bool unwinding() const { return std::uncaught_exceptions() > entry_; }

 private:
  int entry_;
};
}  // namespace detail

class NamedMutex {
 public:
  // The name must outlive the lock (a string literal): "library state lock", ...
  explicit NamedMutex(std::string_view name) : flag_(name) {}
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  class Guard {
   public:
    Guard(NamedMutex& m, std::source_location where = std::source_location::current())
        : mutex_(m), lock_(m.mutex_) {
      mutex_.flag_.check(where);
    }
    ~Guard() {
      if (watch_.unwinding()) mutex_.flag_.mark();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    // For condition variables.
    std::unique_lock<std::mutex>& native() { return lock_; }

   private:
    NamedMutex& mutex_;
    std::unique_lock<std::mutex> lock_;
    detail::UnwindWatch watch_;
  };

  std::string_view name() const { return flag_.name(); }

 private:
  std::mutex mutex_;
  detail::PoisonFlag flag_;
};

class NamedSharedMutex {
 public:
  explicit NamedSharedMutex(std::string_view name) : flag_(name) {}
  NamedSharedMutex(const NamedSharedMutex&) = delete;
  NamedSharedMutex& operator=(const NamedSharedMutex&) = delete;

  class WriteGuard {
   public:
    WriteGuard(NamedSharedMutex& m, std::source_location where = std::source_location::current())
        : mutex_(m), lock_(m.mutex_) {
      mutex_.flag_.check(where);
    }
    ~WriteGuard() {
      if (watch_.unwinding()) mutex_.flag_.mark();
    }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

   private:
    NamedSharedMutex& mutex_;
    std::unique_lock<std::shared_mutex> lock_;
    detail::UnwindWatch watch_;
  };

  // Readers cannot tear state, so leaving a read section by an exception poisons nothing.
  class ReadGuard {
   public:
    ReadGuard(NamedSharedMutex& m, std::source_location where = std::source_location::current())
        : lock_(m.mutex_) {
      m.flag_.check(where);
    }

   private:
    std::shared_lock<std::shared_mutex> lock_;
  };

  std::string_view name() const { return flag_.name(); }

 private:
  std::shared_mutex mutex_;
  detail::PoisonFlag flag_;
};

}  // namespace quillory
