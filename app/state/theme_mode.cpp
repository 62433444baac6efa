#include "app/state/theme_mode.h"

namespace quillory {

std::string_view theme_mode_display_name(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::Light:
      return "Light";
    case ThemeMode::Dark:
      return "Dark";
    case ThemeMode::System:
      return "System";
  }
  return "System";
}

std::optional<ThemeMode> theme_mode_parse(std::string_view text) {
  for (std::size_t i = 0; i < kThemeModeNames.size(); ++i) {
    if (kThemeModeNames[i] == text) return static_cast<ThemeMode>(i);
  }
  return std::nullopt;
}

}  // namespace quillory
