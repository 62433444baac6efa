#include "app/dispatch/unavailable_commands.h"

#include <algorithm>
#include <array>

namespace quillory {

namespace {

// The commands whose owning subsystem is not built yet, by the area module that will hold
// them. They are recognised, their arguments are read, and they answer that they are not
// available. Wiring one means binding it in command_bindings.cpp and taking it off this list.
// Every subsystem is built now, so the list is empty.
constexpr std::array<std::string_view, 0> kUnavailable{};

}  // namespace

std::span<const std::string_view> unavailable_commands() { return kUnavailable; }

bool command_unavailable(std::string_view name) {
  return std::find(std::begin(kUnavailable), std::end(kUnavailable), name) != std::end(kUnavailable);
}

std::string unavailable_text(std::string_view name) {
  return std::string(name) + " is not available in this build";
}

}  // namespace quillory
