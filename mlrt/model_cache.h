#pragma once
// One loaded runner per kind for the life of the process: shared by every caller, loaded at
// most once at a time, and loaded again only when the key it was made with (its threading, and
// for the text engine also the installed packs) no longer matches the request's; and the
// threading each kind of runner is keyed by.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/base/result.h"
#include "core/compute/async_semaphore.h"
#include "core/compute/task.h"
#include "mlrt/session.h"

namespace quillory {

template <class Runner, class Key = SessionThreading>
class ModelCache {
 public:
  using Loaded = Result<std::shared_ptr<Runner>, std::string>;
  using Loader = std::function<Loaded(const Key&)>;

  // The held runner when its key matches; otherwise the old one is dropped first and the loader
  // runs on the blocking pool while the lock is held. A failed load leaves the slot empty.
  asio::awaitable<Loaded> get_or_load(Key key, Loader loader) {
    AsyncMutexGuard guard = co_await mutex_.lock();
    if (slot_ && slot_->first == key) co_return slot_->second;
    slot_.reset();
    // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice, which
    // matters once the key holds more than plain numbers.
    auto load = [loader = std::move(loader), key] { return loader(key); };
    auto ran = co_await run_blocking(std::move(load));
    if (!ran) co_return make_unexpected("the model load stopped: " + ran.error().text());
    if (!*ran) co_return make_unexpected(std::move(ran->error()));
    slot_.emplace(key, **ran);
    co_return std::move(**ran);
  }

 private:
  AsyncMutex mutex_;
  std::optional<std::pair<Key, std::shared_ptr<Runner>>> slot_;  // guarded by mutex_
};

// The threading each kind of runner is made with, read from the compute budget just before a
// cache is asked: the background scans sleep when idle, the editor's interactive model spins.
//
// Face runners, text engine, image encoder: the budget's scan threads, no spinning.
SessionThreading scan_session_threading();
// The subject segmenter: the budget's interactive threads, spinning allowed.
SessionThreading interactive_session_threading();

}  // namespace quillory
