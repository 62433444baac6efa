#include "core/scan/scan_pass.h"

#include <algorithm>
#include <chrono>

namespace quillory {

asio::awaitable<bool> scan_gate_wait(const ScanRunner& runner, const CancelFlag& cancel) {
  while (true) {
    if (cancel->load()) co_return false;
    if (!runner.gate) co_return true;
    const YieldStatus status = background_yield_check(*runner.gate);
    if (!status.paused) co_return !cancel->load();
    const auto rest = std::min<std::chrono::steady_clock::duration>(status.resumes_in.value_or(kYieldCheckInterval),
                                                                    kYieldCheckInterval);
    co_await runner.gate->clock().sleep_for(rest);
  }
}

asio::awaitable<bool> scan_share_answers(const ScanRunner& runner) {
  if (!runner.share_check) co_return true;
  co_return co_await runner.share_check();
}

std::int64_t scan_now_ms() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace quillory
