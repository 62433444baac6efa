/*
 * Turns a performance mode and the machine's cores and memory into thread counts. The mode first
 * settles on a profile, whose branch then fills the budget from the core count and from memory
 * counted in 4 GiB units.
 */
#include "core/compute/compute_profile.h"

#include <algorithm>

namespace quillory {

namespace {

constexpr std::uint64_t kMemoryUnit = 4 * kGiB;

ComputeProfile profile_for(PerformanceMode mode, unsigned cores, std::uint64_t memory) {
  switch (mode) {
    case PerformanceMode::Light:
      return ComputeProfile::Light;
    case PerformanceMode::Full:
      return ComputeProfile::Full;
    case PerformanceMode::Auto:
      break;
  }
  // Both thresholds must hold: 16 cores with 8 GiB still get the light profile.
  const bool big_machine = cores >= kFullProfileMinCores && memory >= kFullProfileMinMemory;
  return big_machine ? ComputeProfile::Full : ComputeProfile::Light;
}

}  // namespace

ComputeSizing compute_profile_for(PerformanceMode mode, unsigned logical_cores,
                                  std::uint64_t total_memory_bytes) {
  const unsigned c = std::max(1u, logical_cores);
  // One unit per whole 4 GiB, from 1 to c; clamping before the cast keeps a huge memory size from
  // being truncated.
  const auto units = static_cast<unsigned>(
      std::clamp<std::uint64_t>(total_memory_bytes / kMemoryUnit, 1, c));
  ComputeSizing sizing{profile_for(mode, c, total_memory_bytes), {}};
  ComputeBudget& b = sizing.budget;
  if (sizing.profile == ComputeProfile::Light) {
    // With 1 or 2 cores the subtraction would wrap or give zero, so small machines get a fixed 1.
    b.foreground_threads = c < 4 ? 1 : c - 2;
    // With 16 cores and 32 GiB: 14 foreground threads, then min(3, 8, 2) = 2 here.
    b.background_threads =
        b.foreground_threads < 4 ? 1 : std::min({b.foreground_threads / 4, units, 2u});
    b.interactive_ml_threads = std::min(b.foreground_threads, 4u);
    b.scan_ml_threads = 1;
    b.parallel_background_jobs = false;
    b.background_ignores_activity = false;
  } else {
    b.foreground_threads = c;
    b.background_threads = std::min(units, std::max(c / 4, 1u));
    // Stays at 4 from 4 to 9 cores, then follows half the cores up to 8.
    b.interactive_ml_threads = std::max(std::min(c, 4u), std::min(c / 2, 8u));
    b.scan_ml_threads = std::min(c, 4u);
    b.parallel_background_jobs = true;
    b.background_ignores_activity = true;
  }
  return sizing;
}

std::string_view performance_mode_text(PerformanceMode mode) {
  // The enumerator's value is the index, so the name table must keep the enum's order.
  return kPerformanceModeNames[static_cast<std::size_t>(mode)];
}

Result<PerformanceMode, std::string> performance_mode_parse(std::string_view text) {
  for (PerformanceMode mode : {PerformanceMode::Auto, PerformanceMode::Light, PerformanceMode::Full}) {
    if (text == performance_mode_text(mode)) return mode;
  }
  return make_unexpected("unknown variant `" + std::string(text) +
                         "`, expected one of `auto`, `light`, `full`");
}

std::string_view compute_profile_text(ComputeProfile profile) {
  return profile == ComputeProfile::Full ? "full" : "light";
}

}  // namespace quillory
