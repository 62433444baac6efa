#include "core/albums/position_key.h"

namespace quillory {
namespace {

constexpr int kBase = 62;

char digit_of(int value) { return kBase62Alphabet[static_cast<std::size_t>(value)]; }

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return (c >= '0' && c <= '9') || is_lower(c) || is_upper(c); }

// Head included; 0 for a character that is no head.
std::size_t integer_part_length(char head) {
  if (is_lower(head)) return static_cast<std::size_t>(head - 'a') + 2;
  if (is_upper(head)) return static_cast<std::size_t>('Z' - head) + 2;
  return 0;
}

std::optional<std::string_view> valid_or_none(std::optional<std::string_view> key) {
  if (key && !fractional_key_is_valid(*key)) return std::nullopt;
  return key;
}

struct SplitKey {
  std::string_view integer;
  std::string_view fraction;
};

// Only for valid keys.
SplitKey split(std::string_view key) {
  const std::size_t length = integer_part_length(key.front());
  return {key.substr(0, length), key.substr(length)};
}

std::string fractional_midpoint(std::string_view lower, std::optional<std::string_view> upper);

// Past the largest integer part only a fraction can grow.
std::string after(std::string_view lower) {
  const SplitKey parts = split(lower);
  if (auto next = fractional_increment_integer(parts.integer)) return std::move(*next);
  return std::string(parts.integer) + fractional_midpoint(parts.fraction, std::nullopt);
}


// 0-61; a character outside the alphabet reads as 0.
int base62_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (is_upper(c)) return c - 'A' + 10;
  if (is_lower(c)) return c - 'a' + 36;
  return 0;
}

}  // namespace

bool fractional_key_is_valid(std::string_view key) {
  if (key.empty()) return false;
  const std::size_t length = integer_part_length(key.front());
  if (length == 0 || key.size() < length) return false;
  for (std::size_t i = 1; i < key.size(); ++i) {
    if (!is_digit(key[i])) return false;
  }
  return key.size() == length || key.back() != '0';
}

std::optional<std::string> fractional_increment_integer(std::string_view integer_part) {
  std::string digits(integer_part.substr(1));
  const char head = integer_part.front();
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != 'z') {
      digits[i] = digit_of(base62_digit_value(digits[i]) + 1);
      return head + digits;
    }
    digits[i] = '0';
  }
  if (head == 'Z') return std::string("a0");
  if (head == 'z') return std::nullopt;
  const char next = static_cast<char>(head + 1);
  if (is_lower(head)) {
    digits.push_back('0');
  } else if (!digits.empty()) {
    digits.pop_back();
  }
  return next + digits;
}

std::optional<std::string> fractional_decrement_integer(std::string_view integer_part) {
  std::string digits(integer_part.substr(1));
  const char head = integer_part.front();
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '0') {
      digits[i] = digit_of(base62_digit_value(digits[i]) - 1);
      return head + digits;
    }
    digits[i] = 'z';
  }
  if (head == 'A') return std::nullopt;
  if (head == 'a') return std::string("Zz");
  const char previous = static_cast<char>(head - 1);
  if (is_upper(head)) {
    digits.push_back('z');
  } else if (!digits.empty()) {
    digits.pop_back();
  }
  return previous + digits;
}

namespace {

// Digits strictly between two fractions (lower < upper, neither ending in 0); no upper bound
// means up to 1.
std::string fractional_midpoint(std::string_view lower, std::optional<std::string_view> upper) {
  // An absent upper bound and an empty one both stand for 1.
  std::string_view high_digits = upper.value_or(std::string_view());
  std::string out;
  // Written as a loop: each round either ends or consumes at least one digit of a bound, so a
  // long fraction costs its length, never a deep recursion.
  for (;;) {
    if (!high_digits.empty()) {
      std::size_t common = 0;
      while (common < high_digits.size() && (common < lower.size() ? lower[common] : '0') == high_digits[common]) {
        ++common;
      }
      if (common > 0) {
        out.append(high_digits.substr(0, common));
        lower = common < lower.size() ? lower.substr(common) : std::string_view();
        high_digits = high_digits.substr(common);
        continue;
      }
    }
    const int low = lower.empty() ? 0 : base62_digit_value(lower.front());
    const int high = high_digits.empty() ? kBase : base62_digit_value(high_digits.front());
    if (low != high && high - low != 1) {
      out.push_back(digit_of((low + high + 1) / 2));
      return out;
    }
    if (high_digits.size() >= 2) {
      out.push_back(high_digits.front());
      return out;
    }
    out.push_back(digit_of(low));
    lower = lower.empty() ? std::string_view() : lower.substr(1);
    high_digits = std::string_view();
  }
}

}  // namespace

std::string fractional_key_between(std::optional<std::string_view> lower, std::optional<std::string_view> upper) {
  lower = valid_or_none(lower);
  upper = valid_or_none(upper);
  if (!upper || (lower && *lower >= *upper)) return lower ? after(*lower) : std::string("a0");
  const std::string_view upper_key = *upper;
  const SplitKey high = split(upper_key);
  if (!lower) {
    if (!high.fraction.empty()) return std::string(high.integer);
    if (auto previous = fractional_decrement_integer(high.integer)) return std::move(*previous);
    return after(upper_key);  // nothing sorts below the smallest integer part
  }
  const SplitKey low = split(*lower);
  if (low.integer == high.integer) return std::string(low.integer) + fractional_midpoint(low.fraction, high.fraction);
  if (auto next = fractional_increment_integer(low.integer); next && *next < upper_key) return std::move(*next);
  return std::string(low.integer) + fractional_midpoint(low.fraction, std::nullopt);
}

std::array<char, 4> device_key_suffix(const std::array<std::uint8_t, 4>& bytes) {
  std::array<char, 4> suffix{};
  for (std::size_t i = 0; i < bytes.size(); ++i) suffix[i] = digit_of(1 + bytes[i] % (kBase - 1));
  return suffix;
}

std::string key_between_with_suffix(std::optional<std::string_view> lower, std::optional<std::string_view> upper,
                                    const Uuid& device) {
  const auto& id = device.bytes();
  const std::array<char, 4> chars = device_key_suffix({id[0], id[1], id[2], id[3]});
  const std::string_view suffix(chars.data(), chars.size());
  lower = valid_or_none(lower);
  upper = valid_or_none(upper);
  if (!upper || (lower && *lower >= *upper)) return fractional_key_between(lower, std::nullopt) + std::string(suffix);
  const std::string_view upper_key = *upper;
  std::string base = fractional_key_between(lower, upper_key);
  // The base falls short only while it is a proper prefix of upper; each pass lengthens that
  // prefix, so this ends within upper's length. A base not below upper (upper is the smallest
  // integer part) cannot be mended: the key goes right after it.
  while (base < upper_key) {
    std::string key = base + std::string(suffix);
    if (key < upper_key) return key;
    base = fractional_key_between(base, upper_key);
  }
  return base + std::string(suffix);
}

}  // namespace quillory
