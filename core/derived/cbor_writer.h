#pragma once
// The CBOR items artifacts are made of, in their one canonical form: definite lengths,
// shortest integer arguments, floats at the width the field asks for (a general writer would
// shorten them), no tags.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quillory {

class CborWriter {
 public:
  void unsigned_integer(std::uint64_t value) { head(0, value); }
  void bytes(std::span<const std::uint8_t> value);
  void text(std::string_view value);
  void array(std::uint64_t count) { head(4, count); }
  void map(std::uint64_t count) { head(5, count); }
  void boolean(bool value) { out_.push_back(value ? 0xF5 : 0xF4); }
  void null() { out_.push_back(0xF6); }
  void float32(float value);
  void float64(double value);

  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  void head(std::uint8_t major, std::uint64_t argument);
  void big_endian(std::uint64_t value, int width);

  std::vector<std::uint8_t> out_;
};

}  // namespace quillory
