#include "core/derived/cbor_writer.h"

#include <bit>

namespace quillory {

void CborWriter::head(std::uint8_t major, std::uint64_t argument) {
  const auto initial = static_cast<std::uint8_t>(major << 5);
  if (argument < 24) {
    out_.push_back(static_cast<std::uint8_t>(initial | argument));
  } else if (argument <= 0xFF) {
    out_.push_back(initial | 24);
    big_endian(argument, 1);
  } else if (argument <= 0xFFFF) {
    out_.push_back(initial | 25);
    big_endian(argument, 2);
  } else if (argument <= 0xFFFF'FFFF) {
    out_.push_back(initial | 26);
    big_endian(argument, 4);
  } else {
    out_.push_back(initial | 27);
    big_endian(argument, 8);
  }
}

void CborWriter::big_endian(std::uint64_t value, int width) {
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) out_.push_back(static_cast<std::uint8_t>(value >> shift));
}

void CborWriter::bytes(std::span<const std::uint8_t> value) {
  head(2, value.size());
  out_.insert(out_.end(), value.begin(), value.end());
}

void CborWriter::text(std::string_view value) {
  head(3, value.size());
  out_.insert(out_.end(), value.begin(), value.end());
}

void CborWriter::float32(float value) {
  out_.push_back(0xFA);
  big_endian(std::bit_cast<std::uint32_t>(value), 4);
}

void CborWriter::float64(double value) {
  out_.push_back(0xFB);
  big_endian(std::bit_cast<std::uint64_t>(value), 8);
}

}  // namespace quillory
