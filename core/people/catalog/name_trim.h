#pragma once
// A person's name as the user typed it, without the white space around it (every Unicode
// White_Space character); a name of white space only is no name.
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

std::optional<std::string> person_name_trimmed(std::string_view typed);

}  // namespace quillory
