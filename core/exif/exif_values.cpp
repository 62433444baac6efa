#include "core/exif/exif_values.h"

#include <array>
#include <bit>
#include <charconv>

namespace quillory::exif {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::uint64_t unsigned_component(const TiffField& field, std::size_t i, std::size_t width) {
  const std::size_t at = i * width;
  switch (width) {
    case 1:
      return *field.value.u8(at);
    case 2:
      return *field.value.u16(at);
    case 4:
      return *field.value.u32(at);
    default:
      return *field.value.u64(at);
  }
}

template <class T>
std::string shortest(T value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

void append_hex_byte(std::string& out, std::uint8_t byte) {
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0xf]);
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < 32 || byte > 126) {
      out += "\\x";
      append_hex_byte(out, byte);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

std::string component_text(const TiffField& field, std::size_t i) {
  const std::size_t width = value_type_size(field.type);
  const std::uint64_t raw = unsigned_component(field, i, width);
  switch (static_cast<ValueType>(field.type)) {
    case ValueType::SByte:
      return std::to_string(static_cast<std::int8_t>(raw));
    case ValueType::SShort:
      return std::to_string(static_cast<std::int16_t>(raw));
    case ValueType::SLong:
      return std::to_string(static_cast<std::int32_t>(raw));
    case ValueType::Rational:
    case ValueType::SRational: {
      const auto r = rational_at(field, i);
      return std::to_string(r->numerator) + "/" + std::to_string(r->denominator);
    }
    case ValueType::Float:
      return shortest(std::bit_cast<float>(static_cast<std::uint32_t>(raw)));
    case ValueType::Double:
      return shortest(std::bit_cast<double>(raw));
    default:
      return std::to_string(raw);
  }
}

}  // namespace

std::optional<std::uint32_t> first_unsigned(const TiffField& field) {
  if (field.count == 0) return std::nullopt;
  if (field.is(ValueType::Byte)) return *field.value.u8(0);
  if (field.is(ValueType::Short)) return *field.value.u16(0);
  if (field.is(ValueType::Long)) return *field.value.u32(0);
  return std::nullopt;
}

std::optional<Rational> rational_at(const TiffField& field, std::size_t i) {
  if (i >= field.count) return std::nullopt;
  const auto numerator = field.value.u32(i * 8);
  const auto denominator = field.value.u32(i * 8 + 4);
  if (!numerator || !denominator) return std::nullopt;
  if (field.is(ValueType::Rational)) return Rational{*numerator, *denominator};
  if (field.is(ValueType::SRational)) {
    return Rational{static_cast<std::int32_t>(*numerator), static_cast<std::int32_t>(*denominator)};
  }
  return std::nullopt;
}

std::vector<std::string> ascii_strings(const TiffField& field) {
  std::vector<std::string> strings;
  if (!field.is(ValueType::Ascii)) return strings;
  auto bytes = field.value.bytes();
  if (!bytes.empty() && bytes.back() == 0) bytes = bytes.first(bytes.size() - 1);
  if (bytes.empty()) return strings;
  std::string current;
  for (const std::uint8_t byte : bytes) {
    if (byte == 0) {
      strings.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(static_cast<char>(byte));
    }
  }
  strings.push_back(std::move(current));
  return strings;
}

std::string default_display(const TiffField& field) {
  if (value_type_size(field.type) == 0) {
    std::string offset;
    for (int shift = 28; shift >= 0; shift -= 4) {
      const auto digit = (field.offset_word >> shift) & 0xf;
      if (!offset.empty() || digit != 0 || shift == 0) offset.push_back(kHexDigits[digit]);
    }
    return "unknown value (type=" + std::to_string(field.type) + ", count=" + std::to_string(field.count) +
           ", offset=0x" + offset + ")";
  }
  std::string out;
  if (field.is(ValueType::Undefined)) {
    out = "0x";
    for (const std::uint8_t byte : field.value.bytes()) append_hex_byte(out, byte);
    return out;
  }
  if (field.is(ValueType::Ascii)) {
    for (const auto& text : ascii_strings(field)) {
      if (!out.empty()) out += ", ";
      out += quoted(text);
    }
    return out;
  }
  for (std::uint32_t i = 0; i < field.count; ++i) {
    if (i > 0) out += ", ";
    out += component_text(field, i);
  }
  return out;
}

}  // namespace quillory::exif
