#pragma once
// The user's performance choice and the profile it leads to, with their text forms.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace quillory {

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

}  // namespace quillory
