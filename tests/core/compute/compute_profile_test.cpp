/*
 * Pins the sizing rules that turn a mode, a core count and a memory size into a profile and its
 * thread budget, and the text form of modes and profiles. The sizing rules are one table of inputs
 * and expected numbers run through a single loop, so a new rule is tested by adding a row.
 */
#include "core/compute/compute_profile.h"

#include <gtest/gtest.h>


namespace quillory {
namespace {

struct SizingCase {
  PerformanceMode mode;
  unsigned cores;
  std::uint64_t memory;
  ComputeProfile profile;
  unsigned foreground;
  unsigned background;
  unsigned interactive;
  unsigned scan;
};

constexpr auto kAuto = PerformanceMode::Auto;
constexpr auto kLight = ComputeProfile::Light;
constexpr auto kFull = ComputeProfile::Full;

TEST(ComputeProfileFor, FollowsTheSizingTable) {
  // Light leaves two cores free but never goes below one thread: 8 cores give 6 foreground
  // threads, 2 cores give 1. Full takes every core. Auto turns full at 9 cores with 12 GiB, and
  // one byte less stays light. Memory limits the background too: 64 cores with 8 GiB get 2 threads
  // there, 32 cores with 64 GiB get 8.
  const SizingCase cases[] = {
      {kAuto, 2, 4 * kGiB, kLight, 1, 1, 1, 1},
      {kAuto, 4, 8 * kGiB, kLight, 2, 1, 2, 1},
      {kAuto, 8, 16 * kGiB, kLight, 6, 1, 4, 1},
      {kAuto, 9, 12 * kGiB, kFull, 9, 2, 4, 4},
      {kAuto, 9, 12 * kGiB - 1, kLight, 7, 1, 4, 1},
      {kAuto, 12, 16 * kGiB, kFull, 12, 3, 6, 4},
      {kAuto, 16, 32 * kGiB, kFull, 16, 4, 8, 4},
      {kAuto, 32, 64 * kGiB, kFull, 32, 8, 8, 4},
      {PerformanceMode::Light, 16, 32 * kGiB, kLight, 14, 2, 4, 1},
      {PerformanceMode::Full, 2, 4 * kGiB, kFull, 2, 1, 2, 2},
      {PerformanceMode::Full, 64, 8 * kGiB, kFull, 64, 2, 8, 4},
      // Edge cases: no processor reported, 8 cores with plenty of memory, no memory reported.
      {kAuto, 0, 4 * kGiB, kLight, 1, 1, 1, 1},
      {kAuto, 8, 64 * kGiB, kLight, 6, 1, 4, 1},
      {kAuto, 16, 0, kLight, 14, 1, 4, 1},
      {PerformanceMode::Full, 16, 0, kFull, 16, 1, 8, 4},
  };
  for (const SizingCase& c : cases) {
    // Names the row in a failure message, since the rows share the same expectations.
    SCOPED_TRACE(::testing::Message() << performance_mode_text(c.mode) << " " << c.cores
                                      << " cores " << c.memory << " bytes");
    const ComputeSizing sizing = compute_profile_for(c.mode, c.cores, c.memory);
    EXPECT_EQ(sizing.profile, c.profile);
    EXPECT_EQ(sizing.budget.foreground_threads, c.foreground);
    EXPECT_EQ(sizing.budget.background_threads, c.background);
    EXPECT_EQ(sizing.budget.interactive_ml_threads, c.interactive);
    EXPECT_EQ(sizing.budget.scan_ml_threads, c.scan);
    // Both flags follow the resulting profile, not the requested mode: auto on 9 cores with 12 GiB
    // expects them set.
    const bool full = c.profile == kFull;
    EXPECT_EQ(sizing.budget.parallel_background_jobs, full);
    EXPECT_EQ(sizing.budget.background_ignores_activity, full);
  }
}

TEST(PerformanceModeText, RoundTripsAndRefusesOtherTexts) {
  for (PerformanceMode mode : {kAuto, PerformanceMode::Light, PerformanceMode::Full}) {
    EXPECT_EQ(performance_mode_parse(performance_mode_text(mode)), mode);
  }
  // Parsing is case-sensitive, so a capital letter is enough to be refused, and the error quotes
  // the text as given.
  const auto refused = performance_mode_parse("Full");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "unknown variant `Full`, expected one of `auto`, `light`, `full`");
  EXPECT_EQ(compute_profile_text(kLight), "light");
  EXPECT_EQ(compute_profile_text(kFull), "full");
}

}  // namespace
}  // namespace quillory
