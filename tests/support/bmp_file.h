#pragma once
// Small BMP photos for tests of the face pass: the decoders read them, and nothing is needed to
// write them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace quillory::testing {

// 24-bit BMP of one colour, with an optional bright pixel in the bottom-right corner.
inline void write_bmp(const std::filesystem::path& path, std::uint32_t side, std::uint8_t grey, bool bright_dot) {
  const std::uint32_t row = (side * 3 + 3) / 4 * 4;
  const std::uint32_t size = 54 + row * side;
  std::string bytes(size, '\0');
  auto put = [&](std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, side, 4);
  put(22, side, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, row * side, 4);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const std::size_t at = 54 + static_cast<std::size_t>(y) * row + x * 3;
      // Rows are stored bottom-up: y = 0 is the bottom row, so the dot lands bottom-right.
      const std::uint8_t v = (bright_dot && y == 0 && x == side - 1) ? 255 : grey;
      bytes[at] = bytes[at + 1] = bytes[at + 2] = static_cast<char>(v);
    }
  }
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace quillory::testing
