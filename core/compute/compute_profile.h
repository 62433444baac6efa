#pragma once
// How many threads each kind of work gets, from the performance mode and the machine.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace quillory {

// The user's performance choice and the profile it leads to, with their text forms.
enum class PerformanceMode { Auto, Light, Full };

// The stored and wire names, in member order.
inline constexpr std::array<std::string_view, 3> kPerformanceModeNames = {"auto", "light", "full"};

enum class ComputeProfile { Light, Full };

// "auto", "light", "full".
std::string_view performance_mode_text(PerformanceMode mode);
// Refuses any other text with an error that names the three accepted forms.
Result<PerformanceMode, std::string> performance_mode_parse(std::string_view text);

// "light", "full".
std::string_view compute_profile_text(ComputeProfile profile);

struct ComputeBudget {
  unsigned interactive_ml_threads = 1;  // model sessions the user waits for
  unsigned scan_ml_threads = 1;         // model sessions of the background scans
  unsigned background_threads = 1;      // the background pool
  unsigned foreground_threads = 1;      // the foreground pool; also the RAW decoder's limit
  bool parallel_background_jobs = false;     // background jobs need not queue for the slot
  bool background_ignores_activity = false;  // background jobs need not pause for the user

  friend bool operator==(const ComputeBudget&, const ComputeBudget&) = default;
};

struct ComputeSizing {
  ComputeProfile profile;
  ComputeBudget budget;
};

inline constexpr std::uint64_t kGiB = 1073741824;
// `auto` picks the full profile from this many logical processors and this much memory up.
inline constexpr unsigned kFullProfileMinCores = 9;
inline constexpr std::uint64_t kFullProfileMinMemory = 12 * kGiB;

// The sizing rule; pure. A core count of 0 counts as 1.
ComputeSizing compute_profile_for(PerformanceMode mode, unsigned logical_cores,
                                  std::uint64_t total_memory_bytes);

}  // namespace quillory
