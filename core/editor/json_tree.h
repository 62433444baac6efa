#pragma once
// A JSON value tree that remembers where each value ends in its text and keeps repeated object
// members, so that the edit stack reader can name the position of a problem and refuse a field
// given twice. Trees built from an already parsed value carry no positions.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_io.h"
#include "core/base/result.h"

namespace quillory {

struct JsonNode {
  enum class Kind { Null, Boolean, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  bool integral = false;              // a number written without fraction or exponent
  std::string text;                   // a string's value, or a number as written
  std::vector<JsonNode> items;        // array elements, or object member values in order
  std::vector<std::string> names;     // object member names, beside items
  std::optional<std::size_t> end;     // offset just past the value in its text
};

struct JsonTreeError {
  std::string message;
  std::size_t offset = 0;  // where the syntax broke
};

// Standard JSON, whitespace between tokens, nothing but whitespace after the value.
Result<JsonNode, JsonTreeError> json_tree_parse(std::string_view text);

// The same tree from a parsed value; numbers keep whether they were integers.
JsonNode json_tree_from(const Json& value);

// " at line L column C" for an offset of text: C counts the characters read on that line.
std::string json_text_position(std::string_view text, std::size_t offset);

}  // namespace quillory
