#pragma once
// The one byte range of a Range request header ("bytes=0-499", "bytes=500-", "bytes=-500").
// Several ranges, another unit or a header that does not parse is answered with the whole file.
#include <cstdint>
#include <string_view>

namespace quillory::shell {

struct ByteRange {
  enum class Kind { Whole, Part, Unsatisfiable };
  Kind kind = Kind::Whole;
  std::uint64_t first = 0;  // Part: inclusive bounds within the file
  std::uint64_t last = 0;
};

ByteRange byte_range_parse(std::string_view header, std::uint64_t file_size);

}  // namespace quillory::shell
