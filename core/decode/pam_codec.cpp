// The raw RGBA frames that ffmpeg writes for the program (its "pam" encoder with pixel format
// rgba): a short text header naming the size, then the samples, no compression.
#include <charconv>
#include <cstring>
#include <string_view>

#include "core/decode/pixel_budget.h"
#include "core/decode/image_reader.h"

namespace quillory {

namespace {

// A header is a handful of short lines; anything longer is not one.
constexpr std::size_t kMaxHeaderBytes = 512;
constexpr std::string_view kEnd = "ENDHDR\n";

std::optional<std::uint64_t> header_number(std::string_view value) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return number;
}

}  // namespace

CodecResult decode_pam(Bytes bytes, std::uint64_t limit) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), kMaxHeaderBytes));
  if (!text.starts_with("P7\n")) return make_unexpected(std::string("not a PAM image"));
  const std::size_t end = text.find(kEnd);
  if (end == std::string_view::npos) return make_unexpected(std::string("the PAM header does not end"));
  std::optional<std::uint64_t> width, height, depth, maxval;
  std::string_view tuple;
  std::string_view header = text.substr(3, end - 3);
  while (!header.empty()) {
    const std::size_t newline = header.find('\n');
    const std::string_view line = header.substr(0, newline);
    header.remove_prefix(newline == std::string_view::npos ? header.size() : newline + 1);
    const std::size_t space = line.find(' ');
    const std::string_view key = line.substr(0, space);
    const std::string_view value = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    if (key == "WIDTH") width = header_number(value);
    if (key == "HEIGHT") height = header_number(value);
    if (key == "DEPTH") depth = header_number(value);
    if (key == "MAXVAL") maxval = header_number(value);
    if (key == "TUPLTYPE") tuple = value;
  }
  if (depth != 4 || maxval != 255 || tuple != "RGB_ALPHA") {
    return make_unexpected(std::string("the PAM image is not 8-bit RGBA"));
  }
  if (!width || !height || *width == 0 || *height == 0 || *width > UINT32_MAX || *height > UINT32_MAX) {
    return make_unexpected(std::string("the PAM image has no usable size"));
  }
  const std::optional<std::size_t> size = buffer_size_within(*width, *height, 4, limit);
  if (!size) return make_unexpected(budget_exceeded_text(*width, *height, limit));
  const std::size_t data = end + kEnd.size();
  if (bytes.size() - data < *size) return make_unexpected(std::string("the PAM image is cut short"));
  DecodedImage image;
  image.width = static_cast<std::uint32_t>(*width);
  image.height = static_cast<std::uint32_t>(*height);
  image.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(data),
                      bytes.begin() + static_cast<std::ptrdiff_t>(data + *size));
  return image;
}

}  // namespace quillory
