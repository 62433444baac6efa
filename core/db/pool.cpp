/*
 * Lends SQLite connections out of a shared PoolState, which keeps the idle ones in a vector and
 * counts idle and borrowed ones together under one mutex. Pool takes a Slot from that state and
 * wraps it in a PooledConnection, whose destructor or move assignment hands the Slot back. A taker
 * reuses an idle connection, opens a new one while the limit allows, or waits on the condition
 * variable. Opening and pinging run with the mutex released, so the count, not the vector, is what
 * holds the limit.
 */
#include "core/db/pool.h"

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "core/base/panic.h"

namespace quillory::db {

using Clock = std::chrono::steady_clock;

struct PooledConnection::Slot {
  Connection connection;
  Clock::time_point created;
  Clock::time_point last_used;
};

class PoolState {
 public:
  using Slot = PooledConnection::Slot;

  PoolState(ConnectionSettings connection, PoolSettings pool)
      : connection_settings(std::move(connection)), pool_settings(pool) {}

  // Waits up to `wait` for a free connection when every allowed one is borrowed.
  Result<std::unique_ptr<Slot>, DbError> take(std::chrono::milliseconds wait);
  void give_back(std::unique_ptr<Slot> slot);
  void close();
  bool is_closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return open_count_;
  }

  const ConnectionSettings connection_settings;
  const PoolSettings pool_settings;

 private:
  // Either limit is enough, and reaching it exactly counts: with an idle_timeout of 10 minutes, a
  // connection last used 10 minutes ago is worn out even if its lifetime has long to run.
  bool worn_out(const Slot& slot, Clock::time_point now) const {
    return now - slot.created >= pool_settings.max_lifetime ||
           now - slot.last_used >= pool_settings.idle_timeout;
  }
  // Removes idle connections past their idle time or lifetime, keeping min_connections open.
  std::vector<std::unique_ptr<Slot>> reap_locked(Clock::time_point now);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Slot>> idle_;  // most recently used last
  std::size_t open_count_ = 0;               // idle and borrowed
  bool closed_ = false;
};

// Called with mutex_ held, and only from take, so an idle connection past its time stays open
// until somebody asks for one. The removed slots are returned so that the caller can close them
// after unlocking.
auto PoolState::reap_locked(Clock::time_point now) -> std::vector<std::unique_ptr<Slot>> {
  std::vector<std::unique_ptr<Slot>> expired;
  // The floor counts borrowed connections too: with min_connections 2, five open and four of them
  // idle and worn out, three are removed and the loop stops at two open, one of them borrowed.
  for (auto it = idle_.begin(); it != idle_.end() && open_count_ > pool_settings.min_connections;) {
    if (worn_out(**it, now)) {
      expired.push_back(std::move(*it));
      it = idle_.erase(it);
      --open_count_;
    } else {
      ++it;
    }
  }
  return expired;
}

auto PoolState::take(std::chrono::milliseconds wait) -> Result<std::unique_ptr<Slot>, DbError> {
  const auto deadline = Clock::now() + wait;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (closed_) return make_unexpected(DbError::pool_closed());
    auto expired = reap_locked(Clock::now());
    if (!idle_.empty()) {
      // The most recently used goes out first, so under light load the ones at the front stay
      // untouched and reach idle_timeout.
      auto slot = std::move(idle_.back());
      idle_.pop_back();
      lock.unlock();
      expired.clear();
      if (!pool_settings.test_before_acquire || slot->connection.ping()) return slot;
      slot.reset();  // a broken connection is closed, not handed out
      lock.lock();
      // The broken connection kept its place in the count until it was closed. Now a waiter may
      // open one in its stead, and this caller tries again from the top.
      --open_count_;
      changed_.notify_all();
      continue;
    }
    if (open_count_ < pool_settings.max_connections) {
      // The place is taken before unlocking: with max_connections 10 and nine open, a caller
      // arriving during this open sees ten and waits instead of opening an eleventh.
      ++open_count_;
      lock.unlock();
      expired.clear();
      auto connection = Connection::open(connection_settings);
      if (!connection) {
        lock.lock();
        // Without this a failed open would use up a place for good, and close() would wait for a
        // connection that never comes back.
        --open_count_;
        changed_.notify_all();
        return make_unexpected(std::move(connection.error()));
      }
      const auto now = Clock::now();
      return std::make_unique<Slot>(Slot{std::move(*connection), now, now});
    }
    // A timeout alone does not end the wait: if a connection or a place became free just as the
    // deadline passed, or the pool closed, the loop goes round again and acts on that.
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
        open_count_ >= pool_settings.max_connections && !closed_) {
      return make_unexpected(DbError::pool_timed_out());
    }
  }
}

void PoolState::give_back(std::unique_ptr<Slot> slot) {
  // A holder that left a transaction open must not pass it on to the next one; a connection
  // whose ROLLBACK failed still holds it, and is closed instead of kept.
  if (slot->connection.in_transaction()) (void)slot->connection.execute("ROLLBACK");
  const bool unusable = !slot->connection.is_open() || slot->connection.in_transaction();
  const auto now = Clock::now();
  slot->last_used = now;
  std::unique_lock lock(mutex_);
  // The idle time is not asked here, since last_used was set just now.
  if (unusable || closed_ || now - slot->created >= pool_settings.max_lifetime) {
    --open_count_;
    lock.unlock();
    slot.reset();
    lock.lock();
  } else {
    idle_.push_back(std::move(slot));
  }
  changed_.notify_all();
}

void PoolState::close() {
  std::vector<std::unique_ptr<Slot>> closing;
  {
    std::unique_lock lock(mutex_);
    closed_ = true;
    changed_.notify_all();
    // Equal numbers mean that nothing is borrowed or being opened: with five open and three idle,
    // two are still out.
    changed_.wait(lock, [&] { return open_count_ == idle_.size(); });
    closing = std::move(idle_);
    idle_.clear();
    open_count_ = 0;
  }
  // `closing` goes out of scope here and closes the connections outside the lock.
}

PooledConnection::PooledConnection(std::shared_ptr<PoolState> pool, std::unique_ptr<Slot> slot)
    : pool_(std::move(pool)), slot_(std::move(slot)) {}

// Defaulted here because Slot is complete only in this file. The move leaves other.slot_ null,
// which tells the destructor and get() that nothing is held.
PooledConnection::PooledConnection(PooledConnection&& other) noexcept = default;

PooledConnection& PooledConnection::operator=(PooledConnection&& other) noexcept {
  if (this != &other) {
    // The connection held so far goes back while pool_ still names the pool it came from.
    if (slot_) pool_->give_back(std::move(slot_));
    pool_ = std::move(other.pool_);
    slot_ = std::move(other.slot_);
  }
  return *this;
}

PooledConnection::~PooledConnection() {
  if (slot_) pool_->give_back(std::move(slot_));
}

Connection& PooledConnection::get() const {
  if (!slot_) panic("pooled connection used after it was moved from");
  return slot_->connection;
}

Connection& PooledConnection::operator*() const { return get(); }

Connection* PooledConnection::operator->() const { return &get(); }

Result<Pool, DbError> Pool::open(ConnectionSettings connection, PoolSettings pool) {
  auto state = std::make_shared<PoolState>(std::move(connection), pool);
  // The first connection is opened now, so that a file that cannot be opened fails the open.
  auto first = state->take(state->pool_settings.acquire_timeout);
  if (!first) return make_unexpected(std::move(first.error()));
  state->give_back(std::move(*first));
  return Pool(std::move(state));
}

Result<PooledConnection, DbError> Pool::acquire() const {
  auto slot = state_->take(state_->pool_settings.acquire_timeout);
  if (!slot) return make_unexpected(std::move(slot.error()));
  return PooledConnection(state_, std::move(*slot));
}

Result<PooledConnection, DbError> Pool::acquire_now() const {
  auto slot = state_->take(std::chrono::milliseconds{0});
  if (!slot) return make_unexpected(std::move(slot.error()));
  return PooledConnection(state_, std::move(*slot));
}

void Pool::close() const { state_->close(); }

bool Pool::is_closed() const { return state_->is_closed(); }

const ConnectionSettings& Pool::connection_settings() const { return state_->connection_settings; }

const PoolSettings& Pool::pool_settings() const { return state_->pool_settings; }

std::size_t Pool::size() const { return state_->size(); }

}  // namespace quillory::db
