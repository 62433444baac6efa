#include "core/import/exif_text.h"

namespace quillory {
namespace {

void append_pieces(const Json& value, std::string& out) {
  const auto add = [&](const std::string& piece) {
    if (!out.empty()) out += ' ';
    out += piece;
  };
  if (value.is_string()) {
    if (const auto& text = value.get_ref<const std::string&>(); !text.empty()) add(text);
  } else if (value.is_number()) {
    add(value.dump());
  } else if (value.is_array() || value.is_object()) {
    for (const auto& element : value) append_pieces(element, out);
  }
}

}  // namespace

std::string exif_values_text(const Json& fields) {
  std::string out;
  append_pieces(fields, out);
  const auto first = out.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const auto last = out.find_last_not_of(" \t\r\n\f\v");
  return out.substr(first, last - first + 1);
}

}  // namespace quillory
