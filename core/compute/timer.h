#pragma once
// Timer waits on the runtime: they hold no thread, and a cancelled task leaves them at once.
#include <chrono>

#include "core/compute/asio.h"

namespace quillory {

asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration);
asio::awaitable<void> sleep_until(std::chrono::steady_clock::time_point deadline);

}  // namespace quillory
