#include "core/compute/run_background.h"

#include <memory>

#include "core/compute/runtime.h"

namespace quillory::detail {

void run_after(std::chrono::steady_clock::duration wait, UniqueFunction<void()> action) {
  auto timer = std::make_shared<asio::steady_timer>(Runtime::instance().executor(), wait);
  // A timer cancelled as the program ends still runs the action: it only hands work on.
  timer->async_wait([timer, action = std::move(action)](boost::system::error_code) mutable { action(); });
}

}  // namespace quillory::detail
