#pragma once
// Little-endian reads from outside bytes, each checked against the end.
#include <cstdint>
#include <optional>

#include "core/decode/media_decoder.h"

namespace quillory {

inline std::optional<std::uint16_t> read_u16le(Bytes bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 2) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::optional<std::uint32_t> read_u32le(Bytes bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 4) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(bytes[offset]) |
         (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// The count bytes at offset, or none when they do not lie wholly inside bytes.
inline std::optional<Bytes> sub_bytes(Bytes bytes, std::uint64_t offset, std::uint64_t count) {
  if (offset > bytes.size() || bytes.size() - offset < count) {
    return std::nullopt;
  }
  return bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

// True when bytes begin with the given signature.
inline bool starts_with(Bytes bytes, std::initializer_list<std::uint8_t> signature) {
  if (bytes.size() < signature.size()) {
    return false;
  }
  std::size_t i = 0;
  for (std::uint8_t b : signature) {
    if (bytes[i++] != b) {
      return false;
    }
  }
  return true;
}

}  // namespace quillory
