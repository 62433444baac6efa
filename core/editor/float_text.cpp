/*
 * Writes floats as text in two ways: a canonical form that reads back to the same value and shows
 * a point or an exponent, and a plain form that never uses an exponent. The canonical path takes
 * the shortest round-trip digits apart and lays them out again.
 */
#include "core/editor/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quillory {
namespace {

struct Digits {
  std::string digits;  // significant digits, without the point
  int exponent = 0;    // decimal exponent of the first digit
};

// The shortest round-trip digits, from to_chars's scientific form ("1.5e-07").
Digits shortest_digits(float magnitude) {
  char buffer[32];
  const auto done = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(done.ptr - buffer));
  const auto e = text.find('e');
  Digits out;
  for (char c : text.substr(0, e)) {
    if (c != '.') out.digits.push_back(c);
  }
  // atoi takes the sign and drops the padding zero: "-07" becomes -7.
  out.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  return out;
}

std::string plain_layout(const Digits& d) {
  const int count = static_cast<int>(d.digits.size());
  // 0.05 has digits "5" and exponent -2, so one zero follows the point.
  if (d.exponent < 0) return "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
  const int whole = d.exponent + 1;
  // 1500 has digits "15" and exponent 3: whole is 4, two zeros are added, giving "1500.0".
  if (count <= whole) return d.digits + std::string(static_cast<std::size_t>(whole - count), '0') + ".0";
  return d.digits.substr(0, static_cast<std::size_t>(whole)) + "." + d.digits.substr(static_cast<std::size_t>(whole));
}

std::string exponent_layout(const Digits& d) {
  std::string out(1, d.digits[0]);
  if (d.digits.size() > 1) out += "." + d.digits.substr(1);
  out += d.exponent < 0 ? "e-" : "e+";
  out += std::to_string(std::abs(d.exponent));
  return out;
}

}  // namespace

std::string float_canonical_text(float value) {
  // JSON has no NaN or infinity.
  if (!std::isfinite(value)) return "null";
  const std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0) return sign + "0.0";
  const Digits d = shortest_digits(std::fabs(value));
  // So 1e12 is written out in full, while 1e13 becomes "1e+13".
  return sign + (d.exponent >= -6 && d.exponent <= 12 ? plain_layout(d) : exponent_layout(d));
}

std::string float_plain_text(float value) {
  // Handled apart because to_chars would write "nan", perhaps with a sign.
  if (std::isnan(value)) return "NaN";
  char buffer[64];
  const auto done = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, done.ptr);
}

}  // namespace quillory
