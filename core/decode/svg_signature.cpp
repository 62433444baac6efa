#include "core/decode/svg_signature.h"

#include <string_view>

namespace quillory {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool ends_name(char c) { return is_blank(c) || c == '>' || c == '/' || c == '[' || c == '"' || c == '\''; }

// "svg" or "prefix:svg".
bool names_svg(std::string_view name) {
  const auto colon = name.rfind(':');
  return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "svg";
}

// The name that starts the text, up to the first character that cannot belong to it; none when
// the text ends first.
std::optional<std::string_view> leading_name(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && !ends_name(text[i])) ++i;
  if (i == text.size()) return std::nullopt;
  return text.substr(0, i);
}

// The length of a document type declaration up to and including its closing '>', past quoted
// identifiers and a bracketed internal subset; none when the text ends inside it.
std::optional<std::size_t> doctype_length(std::string_view text) {
  int depth = 0;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == '>' && depth <= 0) {
      return i + 1;
    }
  }
  return std::nullopt;
}

}  // namespace

bool has_svg_root(Bytes bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (true) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    if (text.starts_with("<?")) {
      const auto end = text.find("?>");
      if (end == std::string_view::npos) return false;
      text.remove_prefix(end + 2);
    } else if (text.starts_with("<!--")) {
      const auto end = text.find("-->", 4);
      if (end == std::string_view::npos) return false;
      text.remove_prefix(end + 3);
    } else if (text.starts_with("<!DOCTYPE")) {
      std::string_view rest = text.substr(9);
      while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
      // A valid document's root element is the one its document type names.
      if (const auto name = leading_name(rest); name && names_svg(*name)) return true;
      const auto length = doctype_length(text);
      if (!length) return false;
      text.remove_prefix(*length);
    } else if (text.starts_with("<")) {
      const auto name = leading_name(text.substr(1));
      return name && names_svg(*name);
    } else {
      return false;
    }
  }
}

}  // namespace quillory
