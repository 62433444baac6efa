#pragma once
// The identity of an original's bytes: its 32-byte BLAKE3 digest. The catalogue stores the raw
// bytes; file names and operation entity keys use 64 lower-case hex digits.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillory {

class ContentHash {
 public:
  static constexpr std::size_t kSize = 32;
  using Bytes = std::array<std::uint8_t, kSize>;

  ContentHash() = default;  // all zeros
  explicit ContentHash(const Bytes& bytes) : bytes_(bytes) {}

  // Only a text of exactly 64 hex digits (either letter case) is a hash.
  static std::optional<ContentHash> from_hex(std::string_view text);
  // A catalogue blob is a hash only when it holds exactly 32 bytes.
  static std::optional<ContentHash> from_bytes(std::span<const std::uint8_t> bytes);

  std::string to_hex() const;  // 64 lower-case digits
  const Bytes& bytes() const { return bytes_; }

  auto operator<=>(const ContentHash&) const = default;

 private:
  Bytes bytes_{};
};

}  // namespace quillory

template <>
struct std::hash<quillory::ContentHash> {
  std::size_t operator()(const quillory::ContentHash& value) const noexcept {
    // The digest is uniformly distributed already: its first bytes are a good hash.
    std::size_t out = 0;
    for (std::size_t i = 0; i < sizeof(out); ++i) out = (out << 8) | value.bytes()[i];
    return out;
  }
};
