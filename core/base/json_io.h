#pragma once
// JSON reading and writing with the exact rules the program's files need: objects keep their
// key order, a repeated key is refused, nothing but white space may follow the value, nesting
// is bounded, and the writer's bytes are fixed (two-space pretty form or compact form, no
// trailing newline).
#include <nlohmann/json.hpp>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace quillory {

using Json = nlohmann::ordered_json;

// Copying, writing and comparing a value recurse once per level: deeper input is refused when
// it is read, so that outside input can never exhaust the stack.
inline constexpr std::size_t kJsonDepthLimit = 512;

enum class RepeatedKeys { Refused, LastWins };

// The reader's error text (a plain sentence with line and column), for "... is malformed: " texts.
// The work grows with the text's length. `depth_limit` (at most kJsonDepthLimit) is the most
// containers that may nest, the outermost included.
Result<Json, std::string> json_parse_strict(std::string_view text, RepeatedKeys repeated = RepeatedKeys::Refused,
                                            std::size_t depth_limit = kJsonDepthLimit);

// Two-space indent, "key": value, no newline after the closing brace. Invalid UTF-8 in strings is
// replaced, so writing never fails.
std::string json_write_pretty(const Json& value);
std::string json_write_compact(const Json& value);

// One member of an object being written: its key and its value.
struct JsonMember {
  std::string_view key;
  Json value;
};

// An object of the members in the order given, e.g. json_object({{"done", 3}, {"total", 8}}); a
// key given twice keeps its first place and takes the later value.
Json json_object(std::initializer_list<JsonMember> members);

// The value, or null when there is none.
template <class T>
Json json_or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace quillory
