#pragma once
// Random version-4 UUIDs, written as 36-character lower-case hyphenated text.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

class Uuid {
 public:
  Uuid() = default;  // the nil UUID
  explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

  // A new random version-4 UUID from the operating system's random generator.
  static Uuid new_v4();
  // Accepts 32 hex digits, the hyphenated 8-4-4-4-12 form, that form in braces and the
  // "urn:uuid:" form, in either letter case.
  static std::optional<Uuid> parse(std::string_view text);

  std::string to_string() const;  // lower-case hyphenated
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  auto operator<=>(const Uuid&) const = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace quillory
