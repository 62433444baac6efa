#pragma once
// The sync runtime's timing decisions as pure functions of what each loop knows at a tick, so
// that every rule can be checked against a table without a clock or a share.
#include <chrono>
#include <cstdint>
#include <optional>

namespace quillory {

using SteadyTime = std::chrono::steady_clock::time_point;

inline constexpr std::int64_t kFlushBatchThreshold = 500;
inline constexpr std::int64_t kFlushQuietMs = 2000;
inline constexpr std::chrono::milliseconds kFlushRetryDelay{30'000};
inline constexpr std::chrono::seconds kHousekeepingPeriod{3600};
inline constexpr std::int64_t kSharePollIntervalMs = 5000;
inline constexpr std::int64_t kWholePassPeriodMs = 600'000;
inline constexpr std::int64_t kNamedPassPeriodMs = 5000;

struct FlushInputs {
  std::int64_t waiting = 0;     // outbox rows
  std::int64_t newest_ms = 0;   // the largest enqueued time, on the wall clock that stamped it
  std::int64_t wall_now_ms = 0;
  SteadyTime now{};
  // Set after a failed flush. Kept on the monotonic clock, so that the wall clock jumping back
  // cannot hold flushing off.
  std::optional<SteadyTime> retry_not_before;
};

// Something waits, no retry delay holds, and either a full batch waits or the newest operation
// is at least 2000 ms away from now (either way: a stamp in the future also counts).
bool flush_due(const FlushInputs& in);

// A periodic housekeeping run starts only when the previous one has ended.
bool housekeeping_due(bool previous_finished, SteadyTime now, SteadyTime next);

// The share poll starts a step at once when forced (the link was not online when the poll
// began), else once 5000 ms have passed either way since the last step began.
bool poll_step_due(bool forced, std::int64_t now_ms, std::int64_t last_ms);

enum class NetworkPass { None, Whole, Named };

struct NetworkTickInputs {
  bool share_usable = false;  // the link is online or draining
  bool whole_forced = false;  // the share came back after an outage
  bool named_waiting = false; // other computers' paths wait in the queues
  std::int64_t now_ms = 0;
  std::int64_t last_whole_ms = 0;
  std::int64_t last_pass_ms = 0;
};

// Which timed reconcile the network sync runs at this tick.
NetworkPass network_pass_choose(const NetworkTickInputs& in);

}  // namespace quillory
