/*
 * Converts performance modes and profiles to their text forms and parses modes back, with printing
 * and parsing reading the same name table.
 */
#include "core/compute/performance_mode.h"

namespace quillory {

std::string_view performance_mode_text(PerformanceMode mode) {
  return kPerformanceModeNames[static_cast<std::size_t>(mode)];
}

Result<PerformanceMode, std::string> performance_mode_parse(std::string_view text) {
  for (PerformanceMode mode : {PerformanceMode::Auto, PerformanceMode::Light, PerformanceMode::Full}) {
    // Compares whole strings, so different case or surrounding spaces end in the error below.
    if (text == performance_mode_text(mode)) return mode;
  }
  return make_unexpected("unknown variant `" + std::string(text) +
                         "`, expected one of `auto`, `light`, `full`");
}

std::string_view compute_profile_text(ComputeProfile profile) {
  return profile == ComputeProfile::Full ? "full" : "light";
}

}  // namespace quillory
