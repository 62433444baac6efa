#include "app/dispatch/unavailable_commands.h"

#include <algorithm>

namespace quillory {

namespace {

// The commands whose owning subsystem is not built yet, by the area module that will hold
// them. They are recognised, their arguments are read, and they answer that they are not
// available. Wiring one means binding it in command_bindings.cpp and taking it off this list.
constexpr std::string_view kUnavailable[] = {
    // Text recognition and tags (app/commands/ocr_commands)
    "ocr_scan_run",
    "ocr_recognize_asset",
    "tags_scan_run",
};

}  // namespace

std::span<const std::string_view> unavailable_commands() { return kUnavailable; }

bool command_unavailable(std::string_view name) {
  return std::find(std::begin(kUnavailable), std::end(kUnavailable), name) != std::end(kUnavailable);
}

std::string unavailable_text(std::string_view name) {
  return std::string(name) + " is not available in this build";
}

}  // namespace quillory
