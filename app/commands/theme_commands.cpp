/*
 * Reads the theme mode from the app config, and saves the page's choice through app_config_save.
 * Both commands work on the LibraryState of the call and answer with the error text when it cannot
 * be had.
 */
#include "app/commands/theme_commands.h"

#include "app/state/app_config_save.h"
#include "app/state/library_state.h"
#include "app/state/theme_mode.h"

namespace quillory {

CommandOutcome app_theme_get(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  return Json(theme_mode_text((*state)->app_config_get().theme_mode));
}

CommandOutcome app_theme_remember(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  // An error here ends the command before anything is saved, so the stored theme stays as it was.
  const Result<ThemeMode, std::string> mode = call.args.member<ThemeMode>("mode", kThemeModeNames);
  if (!mode) return make_unexpected(mode.error());
  Status<IoError> saved = app_config_save(**state, *mode);
  if (!saved) {
    return make_unexpected("failed to remember the " + std::string(theme_mode_display_name(*mode)) +
                           " theme for the splash: " + saved.error().text());
  }
  return Json(nullptr);
}

}  // namespace quillory
