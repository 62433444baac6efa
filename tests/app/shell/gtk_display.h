#pragma once
// The display tests of the shell (suites ending in Child, which the test list leaves out) run as
// children of GtkOnDisplay: on the open display, or under xvfb-run when there is none.
#include <functional>
#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace quillory::testing {

// Whether GTK has a display. Run by hand without one the display tests skip; as a child of
// GtkOnDisplay, whose display must be there, a missing one is a failure.
bool display_ready();

// Runs the GTK loop until `done` holds; false after `seconds`.
bool pump_until(const std::function<bool()>& done, int seconds = 20);

// The script's last value as text, or nothing when it threw (or gave no answer in 20 s).
std::optional<std::string> evaluate_script(WebKitWebView* view, const std::string& script);

}  // namespace quillory::testing
