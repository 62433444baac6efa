#pragma once
// The program's command line: the options of a run, or what to print before ending at once.
#include <string>
#include <variant>

namespace quillory {

struct RunOptions {
  // No windows: each page's address is printed for a browser (also chosen without a display).
  bool headless = false;
  // What happens to the windows, on standard output.
  bool print_window_events = false;
};

// An ending before anything starts: the text for standard output (exit code 0) or for standard
// error (any other code).
struct ProgramExit {
  int code = 0;
  std::string text;
};

// "--help" and "--version" print and end with 0; an argument the program does not know ends it
// with 2, saying which, so that a mistyped command never starts against the user's folders.
std::variant<RunOptions, ProgramExit> program_arguments_read(int argc, const char* const* argv);

}  // namespace quillory
