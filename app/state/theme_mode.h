#pragma once
// The window theme the user chose, remembered for the splash window.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillory {

enum class ThemeMode : std::uint8_t { Light, Dark, System };

// The stored and wire names, in member order.
inline constexpr std::array<std::string_view, 3> kThemeModeNames = {"light", "dark", "system"};

inline std::string_view theme_mode_text(ThemeMode mode) {
  return kThemeModeNames[static_cast<std::size_t>(mode)];
}

// "Light", "Dark", "System": the form messages use.
std::string_view theme_mode_display_name(ThemeMode mode);

// Exactly one of the three names.
std::optional<ThemeMode> theme_mode_parse(std::string_view text);

}  // namespace quillory
