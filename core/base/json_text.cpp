#include "core/base/json_text.h"

#include <charconv>
#include <utility>

#include "core/base/path_text.h"

namespace quillory {
namespace {

// Text that the compact writer copies as it stands: no quote, backslash or control byte, and
// valid UTF-8 (invalid bytes are replaced there).
bool copied_as_is(std::string_view text) {
  bool ascii = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || c == '"' || c == '\\') return false;
    if (byte >= 0x80) ascii = false;
  }
  return ascii || utf8_valid(text);
}

template <class Number>
void append_number(std::string& out, Number number) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, written.ptr);
}

}  // namespace

void JsonTextWriter::separate() {
  if (after_value_) out_ += ',';
  after_value_ = false;
}

void JsonTextWriter::open(char bracket) {
  separate();
  out_ += bracket;
}

void JsonTextWriter::close(char bracket) {
  out_ += bracket;
  after_value_ = true;
}

void JsonTextWriter::begin_object() { open('{'); }
void JsonTextWriter::end_object() { close('}'); }
void JsonTextWriter::begin_array() { open('['); }
void JsonTextWriter::end_array() { close(']'); }

void JsonTextWriter::key(std::string_view name) {
  value(name);
  out_ += ':';
  after_value_ = false;
}

void JsonTextWriter::value(std::string_view text) {
  separate();
  if (copied_as_is(text)) {
    out_ += '"';
    out_.append(text);
    out_ += '"';
  } else {
    // Escapes and replacements exactly as the compact writer makes them.
    out_ += json_write_compact(Json(std::string(text)));
  }
  after_value_ = true;
}

void JsonTextWriter::value(bool flag) {
  separate();
  out_ += flag ? "true" : "false";
  after_value_ = true;
}

void JsonTextWriter::value(std::int64_t number) {
  separate();
  append_number(out_, number);
  after_value_ = true;
}

void JsonTextWriter::value(std::uint64_t number) {
  separate();
  append_number(out_, number);
  after_value_ = true;
}

void JsonTextWriter::null() {
  separate();
  out_ += "null";
  after_value_ = true;
}

std::string JsonTextWriter::take() {
  after_value_ = false;
  return std::exchange(out_, std::string());
}

}  // namespace quillory
