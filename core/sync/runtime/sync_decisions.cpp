#include "core/sync/runtime/sync_decisions.h"

namespace quillory {

namespace {

std::int64_t distance(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }

}  // namespace

bool flush_due(const FlushInputs& in) {
  if (in.waiting <= 0) return false;
  if (in.retry_not_before && in.now < *in.retry_not_before) return false;
  return in.waiting >= kFlushBatchThreshold || distance(in.wall_now_ms, in.newest_ms) >= kFlushQuietMs;
}

bool housekeeping_due(bool previous_finished, SteadyTime now, SteadyTime next) {
  return previous_finished && now >= next;
}

bool poll_step_due(bool forced, std::int64_t now_ms, std::int64_t last_ms) {
  return forced || distance(now_ms, last_ms) >= kSharePollIntervalMs;
}

NetworkPass network_pass_choose(const NetworkTickInputs& in) {
  if (!in.share_usable) return NetworkPass::None;
  if (in.whole_forced) return NetworkPass::Whole;
  const std::int64_t since_whole = distance(in.now_ms, in.last_whole_ms);
  if (!in.named_waiting || since_whole >= kWholePassPeriodMs) {
    return since_whole >= kWholePassPeriodMs ? NetworkPass::Whole : NetworkPass::None;
  }
  return distance(in.now_ms, in.last_pass_ms) >= kNamedPassPeriodMs ? NetworkPass::Named : NetworkPass::None;
}

}  // namespace quillory
