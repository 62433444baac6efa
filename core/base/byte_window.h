#pragma once
// A bounded, read-only window onto bytes that came from outside (EXIF blocks, movie boxes, image
// files). Every read is range-checked and answers "none" instead of touching memory past the
// window, and sub-windows can never reach outside their parent, so a parser built on it cannot read
// out of bounds whatever offsets and sizes the file claims. Size arithmetic goes through the
// checked helpers below, which answer "none" instead of wrapping.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillory {

enum class ByteOrder { Big, Little };

[[nodiscard]] inline std::optional<std::size_t> checked_add(std::size_t a, std::size_t b) {
  std::size_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

[[nodiscard]] inline std::optional<std::size_t> checked_mul(std::size_t a, std::size_t b) {
  std::size_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

class ByteWindow {
 public:
  ByteWindow() = default;
  explicit ByteWindow(std::span<const std::uint8_t> bytes, ByteOrder order = ByteOrder::Big)
      : bytes_(bytes), order_(order) {}

  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  [[nodiscard]] bool empty() const { return bytes_.empty(); }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return bytes_; }
  [[nodiscard]] ByteOrder order() const { return order_; }
  [[nodiscard]] ByteWindow with_order(ByteOrder order) const { return ByteWindow(bytes_, order); }

  // True when [offset, offset + length) lies inside the window.
  [[nodiscard]] bool contains(std::size_t offset, std::size_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }

  // The bytes [offset, offset + length), or none when they do not all lie inside the window.
  [[nodiscard]] std::optional<ByteWindow> sub(std::size_t offset, std::size_t length) const {
    if (!contains(offset, length)) return std::nullopt;
    return ByteWindow(bytes_.subspan(offset, length), order_);
  }
  // Everything from offset to the end (empty at the end), or none past the end.
  [[nodiscard]] std::optional<ByteWindow> from(std::size_t offset) const {
    if (offset > bytes_.size()) return std::nullopt;
    return ByteWindow(bytes_.subspan(offset), order_);
  }

  [[nodiscard]] std::optional<std::uint8_t> u8(std::size_t offset) const {
    if (!contains(offset, 1)) return std::nullopt;
    return bytes_[offset];
  }
  [[nodiscard]] std::optional<std::uint16_t> u16(std::size_t offset) const {
    const auto v = unsigned_at(offset, 2);
    if (!v) return std::nullopt;
    return static_cast<std::uint16_t>(*v);
  }
  [[nodiscard]] std::optional<std::uint32_t> u32(std::size_t offset) const {
    const auto v = unsigned_at(offset, 4);
    if (!v) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
  }
  [[nodiscard]] std::optional<std::uint64_t> u64(std::size_t offset) const {
    return unsigned_at(offset, 8);
  }

  // True when the bytes at offset equal the given text.
  [[nodiscard]] bool matches(std::size_t offset, std::string_view text) const {
    if (!contains(offset, text.size())) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (bytes_[offset + i] != static_cast<std::uint8_t>(text[i])) return false;
    }
    return true;
  }

 private:
  [[nodiscard]] std::optional<std::uint64_t> unsigned_at(std::size_t offset, std::size_t width) const {
    if (!contains(offset, width)) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t index = order_ == ByteOrder::Big ? offset + i : offset + width - 1 - i;
      value = (value << 8) | bytes_[index];
    }
    return value;
  }

  std::span<const std::uint8_t> bytes_;
  ByteOrder order_ = ByteOrder::Big;
};

}  // namespace quillory
