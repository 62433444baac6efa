#pragma once
// JSON reading and writing with the exact rules the program's files need: objects keep their
// key order, a repeated key is refused, nothing but white space may follow the value, and the
// writer's bytes are fixed (two-space pretty form or compact form, no trailing newline).
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace quillory {

using Json = nlohmann::ordered_json;

// The reader's error text (a plain sentence with line and column), for "... is malformed: " texts.
Result<Json, std::string> json_parse_strict(std::string_view text);

// Two-space indent, "key": value, no newline after the closing brace. Invalid UTF-8 in strings is
// replaced, so writing never fails.
std::string json_write_pretty(const Json& value);
std::string json_write_compact(const Json& value);

}  // namespace quillory
