#pragma once
#include <string_view>

namespace quillory {

// The one version string: crash reports, the update check and the user agent all use it.
inline constexpr std::string_view kAppVersion = "2026.12.0";
inline constexpr std::string_view kUserAgent = "Quillory/2026.12.0";

}  // namespace quillory
