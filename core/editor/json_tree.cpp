/*
 * Turns JSON text into a tree of JsonNode by recursive descent, and builds the same kind of tree
 * from an already parsed Json value. The parser's methods share one cursor, pos_, which each
 * leaves just past what it accepted, and one error slot. A method that fails fills the slot and
 * returns false, and its callers return at once, so the first problem met is the one reported. The
 * offset in that error can go to json_text_position, which turns it into a line and column.
 */
#include "core/editor/json_tree.h"

#include <charconv>

#include "core/base/path_text.h"

namespace quillory {
namespace {

// Deeper nesting than any stack needs; bounds the recursion on hostile text.
constexpr int kMaxDepth = 128;

// Keeps only a view, so the text must outlive the parser. One object serves one document() call,
// which leaves the cursor where it stopped and moves the error out.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<JsonNode, JsonTreeError> document() {
    JsonNode root;
    if (!value(root, 0)) return make_unexpected(std::move(error_));
    skip_space();
    // value() stops right after the root, so `1 2` reads as 1 and is refused here.
    if (pos_ != text_.size()) {
      fail("trailing characters after the JSON value");
      return make_unexpected(std::move(error_));
    }
    return root;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  JsonTreeError error_;

  // Returns false so that a caller can write `return fail(...)`. The offset is one past the
  // offending character, which makes columns count from 1: a fault at index 0 of the text gives
  // column 1.
  bool fail(std::string message) {
    error_ = {std::move(message), pos_ + 1};
    return false;
  }
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  void skip_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
  }

  bool literal(std::string_view word) {
    // substr clips at the end of the text, so a cut-off `tru` simply fails to match.
    if (text_.substr(pos_, word.size()) != word) return fail("expected a JSON value");
    pos_ += word.size();
    return true;
  }

  bool value(JsonNode& out, int depth) {
    skip_space();
    if (at_end()) return fail("EOF while parsing a value");
    // The root has depth 0, and array() and object() pass depth + 1, so this test bounds the
    // mutual recursion before the call stack can run out.
    if (depth > kMaxDepth) return fail("nesting deeper than 128 levels");
    bool ok = false;
    switch (peek()) {
      case '{':
        ok = object(out, depth);
        break;
      case '[':
        ok = array(out, depth);
        break;
      case '"':
        out.kind = JsonNode::Kind::String;
        ok = string(out.text);
        break;
      case 't':
        out.kind = JsonNode::Kind::Boolean;
        out.boolean = true;
        ok = literal("true");
        break;
      case 'f':
        out.kind = JsonNode::Kind::Boolean;
        ok = literal("false");
        break;
      case 'n':
        out.kind = JsonNode::Kind::Null;
        ok = literal("null");
        break;
      default:
        // Characters that start no value also land here; number() refuses them.
        ok = number(out);
    }
    if (ok) out.end = pos_;
    return ok;
  }

  bool array(JsonNode& out, int depth) {
    out.kind = JsonNode::Kind::Array;
    ++pos_;
    skip_space();
    if (!at_end() && peek() == ']') return ++pos_, true;
    for (;;) {
      // The reference into items stays valid during the call, because the nested value grows only
      // its own vectors. After the comma of `[1,]` the next character is `]`, which number()
      // refuses, so trailing commas fail.
      if (!value(out.items.emplace_back(), depth + 1)) return false;
      skip_space();
      if (at_end()) return fail("EOF while parsing a list");
      if (peek() == ']') return ++pos_, true;
      if (peek() != ',') return fail("expected `,` or `]`");
      ++pos_;
    }
  }

  bool object(JsonNode& out, int depth) {
    out.kind = JsonNode::Kind::Object;
    ++pos_;
    skip_space();
    if (!at_end() && peek() == '}') return ++pos_, true;
    for (;;) {
      skip_space();
      if (at_end()) return fail("EOF while parsing an object");
      if (peek() != '"') return fail("key must be a string");
      // A name and its value are appended in step, so in a finished object names[i] belongs to
      // items[i]. Nothing looks for an earlier equal name: both members stay.
      if (!string(out.names.emplace_back())) return false;
      skip_space();
      if (at_end() || peek() != ':') return fail("expected `:`");
      ++pos_;
      if (!value(out.items.emplace_back(), depth + 1)) return false;
      skip_space();
      if (at_end()) return fail("EOF while parsing an object");
      if (peek() == '}') return ++pos_, true;
      if (peek() != ',') return fail("expected `,` or `}`");
      ++pos_;
    }
  }

  bool hex4(unsigned& out) {
    if (text_.size() - pos_ < 4) return fail("EOF while parsing a string");
    // from_chars stops at the first character that is not a hex digit, so `12g4` would pass as
    // 0x12 without the test of the end pointer.
    const auto done = std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, out, 16);
    if (done.ec != std::errc() || done.ptr != text_.data() + pos_ + 4) return fail("invalid \\u escape");
    pos_ += 4;
    return true;
  }

  // The code point must not be a surrogate, since it would be encoded as invalid UTF-8; escape()
  // refuses or combines those first.
  static void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // Entered with the cursor just past the backslash. It consumes the rest of the escape, so an
  // escaped quote never reaches the loop in string() that looks for the closing one.
  bool escape(std::string& out) {
    if (at_end()) return fail("EOF while parsing a string");
    const char c = text_[pos_++];
    switch (c) {
      case '"': out.push_back('"'); return true;
      case '\\': out.push_back('\\'); return true;
      case '/': out.push_back('/'); return true;
      case 'b': out.push_back('\b'); return true;
      case 'f': out.push_back('\f'); return true;
      case 'n': out.push_back('\n'); return true;
      case 'r': out.push_back('\r'); return true;
      case 't': out.push_back('\t'); return true;
      case 'u': break;
      // Steps back so that the error points at the bad letter, not at the character after it.
      default: --pos_; return fail("invalid escape");
    }
    unsigned cp = 0;
    if (!hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone trailing surrogate in \\u escape");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      unsigned low = 0;
      if (text_.substr(pos_, 2) != "\\u") return fail("unpaired surrogate in \\u escape");
      pos_ += 2;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("unpaired surrogate in \\u escape");
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, cp);
    return true;
  }

  bool string(std::string& out) {
    ++pos_;
    const std::size_t start = pos_;
    for (;;) {
      if (at_end()) return fail("EOF while parsing a string");
      const char c = text_[pos_];
      if (c == '"') break;
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and all
      // non-ASCII text would be refused.
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
      ++pos_;
      if (c == '\\' && !escape(out)) return false;
      if (c != '\\') out.push_back(c);
    }
    // Checking the source span is enough: escapes are plain ASCII there, and what they decode to
    // is well formed because lone surrogates were refused.
    if (!utf8_valid(text_.substr(start, pos_ - start))) return fail("invalid UTF-8 in a string");
    ++pos_;
    return true;
  }

  bool digits() {
    const std::size_t start = pos_;
    while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    return pos_ > start;
  }

  // Keeps the digits as written instead of converting them, so no value is too large or loses
  // precision here. After a leading 0 no further digit is taken: `01` leaves the 1 to the caller,
  // which refuses it.
  bool number(JsonNode& out) {
    out.kind = JsonNode::Kind::Number;
    const std::size_t start = pos_;
    if (peek() == '-') ++pos_;
    if (at_end()) return fail("EOF while parsing a number");
    if (peek() == '0') {
      ++pos_;
    } else if (!digits()) {
      return fail("expected a JSON value");
    }
    out.integral = true;
    if (!at_end() && peek() == '.') {
      ++pos_;
      out.integral = false;
      if (!digits()) return fail("invalid number: a digit must follow the point");
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      ++pos_;
      // An exponent alone clears the flag, so `1e3` is not integral although its value is whole.
      out.integral = false;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (!digits()) return fail("invalid number: a digit must follow the exponent");
    }
    out.text = std::string(text_.substr(start, pos_ - start));
    return true;
  }
};

}  // namespace

Result<JsonNode, JsonTreeError> json_tree_parse(std::string_view text) { return Parser(text).document(); }

// Recurses through arrays and objects in the order the value iterates them. `end` stays empty in
// every node, as there is no source text to point into.
JsonNode json_tree_from(const Json& value) {
  JsonNode node;
  switch (value.type()) {
    case Json::value_t::boolean:
      node.kind = JsonNode::Kind::Boolean;
      node.boolean = value.get<bool>();
      break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      node.kind = JsonNode::Kind::Number;
      node.integral = !value.is_number_float();
      node.text = value.dump();
      break;
    case Json::value_t::string:
      node.kind = JsonNode::Kind::String;
      node.text = value.get<std::string>();
      break;
    case Json::value_t::array:
      node.kind = JsonNode::Kind::Array;
      for (const auto& item : value) node.items.push_back(json_tree_from(item));
      break;
    case Json::value_t::object:
      node.kind = JsonNode::Kind::Object;
      for (const auto& [name, item] : value.items()) {
        node.names.push_back(name);
        node.items.push_back(json_tree_from(item));
      }
      break;
    // Null and the remaining kinds keep the node's default, Kind::Null.
    default:
      break;
  }
  return node;
}

std::string json_text_position(std::string_view text, std::size_t offset) {
  // An error at the end of the text has an offset one past its size, so it is pulled back before
  // the loop indexes the text.
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(offset - line_start);
}

}  // namespace quillory
