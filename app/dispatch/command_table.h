#pragma once
// The 118 commands of the interface and the exact, allocation-free lookup of a name.
#include <cstddef>
#include <span>
#include <string_view>

#include "app/dispatch/command_spec.h"

namespace quillory {

inline constexpr std::size_t kCommandCount = 119;

std::span<const CommandSpec> command_table();

// Byte-for-byte match: case-sensitive, no trimming, no prefix match. Null when no command has
// that name.
const CommandSpec* command_find(std::string_view name);

// The position of a command in command_table().
std::size_t command_index(const CommandSpec& spec);

}  // namespace quillory
