#pragma once
// The ICO directory: a 6-byte header (reserved, type, entry count at 4), then one 16-byte entry
// per picture whose first two bytes are its edges.
#include <cstddef>
#include <cstdint>

namespace quillory {

constexpr std::size_t kIcoHeaderSize = 6;
constexpr std::size_t kIcoCountOffset = 4;
constexpr std::size_t kIcoEntrySize = 16;

// An entry's edge as stored in one byte, where 0 stands for 256.
[[nodiscard]] constexpr std::uint32_t ico_edge(std::uint8_t stored) { return stored == 0 ? 256u : stored; }

}  // namespace quillory
