#pragma once
// Image files cut down to the header that states their size, built byte by byte.
#include <webp/encode.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/core/library/bytes_fixture.h"

namespace quillory::testing {

// SOI, an APP1 segment to walk past, then the baseline frame header.
inline ByteList jpeg_header(std::uint32_t width, std::uint32_t height) {
  ByteList b{0xFF, 0xD8, 0xFF, 0xE1};
  put_be16(b, 2 + 300);
  b.resize(b.size() + 300, 0);
  b.insert(b.end(), {0xFF, 0xC0});
  put_be16(b, 17);
  b.push_back(8);
  put_be16(b, height);
  put_be16(b, width);
  b.resize(b.size() + 10, 0);
  return b;
}

inline ByteList png_header(std::uint32_t width, std::uint32_t height) {
  ByteList b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  put_be32(b, 13);
  put_text(b, "IHDR");
  put_be32(b, width);
  put_be32(b, height);
  b.resize(b.size() + 5, 0);
  return b;
}

inline ByteList gif_header(std::uint32_t width, std::uint32_t height) {
  ByteList b;
  put_text(b, "GIF89a");
  put_le16(b, width);
  put_le16(b, height);
  b.resize(b.size() + 3, 0);
  return b;
}

inline ByteList bmp_header(std::uint32_t width, std::int32_t height) {
  ByteList b;
  put_text(b, "BM");
  b.resize(14, 0);
  put_le32(b, 40);
  put_le32(b, width);
  put_le32(b, static_cast<std::uint32_t>(height));
  b.resize(54, 0);
  return b;
}

inline ByteList ico_header() {
  ByteList b{0, 0, 1, 0};
  put_le16(b, 2);
  ByteList small{16, 16};
  small.resize(16, 0);
  ByteList large{0, 0};  // 0 stands for 256
  large.resize(16, 0);
  b.insert(b.end(), small.begin(), small.end());
  b.insert(b.end(), large.begin(), large.end());
  return b;
}

inline ByteList tiff_header(std::uint32_t width, std::uint32_t height) {
  ByteList b{'M', 'M', 0, 42};
  put_be32(b, 8);
  put_be16(b, 2);
  put_be16(b, 256);
  put_be16(b, 4);  // LONG
  put_be32(b, 1);
  put_be32(b, width);
  put_be16(b, 257);
  put_be16(b, 3);  // SHORT, left-justified in the value field
  put_be32(b, 1);
  put_be16(b, height);
  put_be16(b, 0);
  put_be32(b, 0);
  return b;
}

inline ByteList webp_file(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4), 200);
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
  ByteList b(out, out + size);
  WebPFree(out);
  return b;
}

}  // namespace quillory::testing
