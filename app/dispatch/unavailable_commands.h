#pragma once
// The commands of the table that this build does not run yet, in one list.
#include <span>
#include <string>
#include <string_view>

namespace quillory {

std::span<const std::string_view> unavailable_commands();
bool command_unavailable(std::string_view name);

// "<name> is not available in this build".
std::string unavailable_text(std::string_view name);

}  // namespace quillory
