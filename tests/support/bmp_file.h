#pragma once
// Small BMP photos for tests of the scans: the decoders read them, and nothing is needed to
// write them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace quillory::testing {

// 24-bit BMP of one colour, with an optional bright pixel in the bottom-right corner.
inline void write_bmp(const std::filesystem::path& path, std::uint32_t side, std::uint8_t red, std::uint8_t green,
                      std::uint8_t blue, bool bright_dot) {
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
      // Rows are stored bottom-up: y = 0 is the bottom row, so the dot lands bottom-right. Pixels
      // are stored blue, green, red.
      const bool dot = bright_dot && y == 0 && x == side - 1;
      bytes[at] = static_cast<char>(dot ? 255 : blue);
      bytes[at + 1] = static_cast<char>(dot ? 255 : green);
      bytes[at + 2] = static_cast<char>(dot ? 255 : red);
    }
  }
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline void write_bmp(const std::filesystem::path& path, std::uint32_t side, std::uint8_t grey, bool bright_dot) {
  write_bmp(path, side, grey, grey, grey, bright_dot);
}

}  // namespace quillory::testing
