#include "app/program_arguments.h"

#include <string_view>

#include "core/base/version.h"

namespace quillory {

namespace {

constexpr std::string_view kUsage =
    "Usage: quillory [--headless] [--print-window-events]\n"
    "       quillory --help | --version\n"
    "\n"
    "Quillory, a photo and video library. Without a display it runs headless.\n"
    "\n"
    "  --headless             run without windows and print each page's address, to open in a browser\n"
    "  --print-window-events  print what happens to the windows on standard output\n"
    "  --help                 print this help and end\n"
    "  --version              print the version and end\n";

}  // namespace

std::variant<RunOptions, ProgramExit> program_arguments_read(int argc, const char* const* argv) {
  RunOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--print-window-events") {
      options.print_window_events = true;
    } else if (argument == "--help") {
      return ProgramExit{0, std::string(kUsage)};
    } else if (argument == "--version") {
      return ProgramExit{0, "quillory " + std::string(kAppVersion) + "\n"};
    } else {
      return ProgramExit{2, "quillory: unknown argument " + std::string(argument) + "\nTry 'quillory --help'.\n"};
    }
  }
  return options;
}

}  // namespace quillory
