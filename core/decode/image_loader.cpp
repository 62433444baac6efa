#include "core/decode/image_loader.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include "core/decode/byte_reader.h"
#include "core/decode/decoder_registry.h"
#include "core/decode/jpeg_scaled.h"
#include "core/decode/orient.h"

namespace quillory {

namespace {

constexpr std::uint32_t kModelEdge = 2048;

Result<std::vector<std::uint8_t>, IoError> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return make_unexpected(IoError::from_errno(errno));
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) {
    return make_unexpected(IoError::from_errno(errno));
  }
  return bytes;
}

}  // namespace

Result<DecodedImage, std::string> image_load_for_model(const std::string& path,
                                                       std::uint32_t orientation) {
  const auto bytes = read_whole_file(path);
  if (!bytes) {
    return make_unexpected("reading " + path + ": " + bytes.error().text());
  }
  if (starts_with(*bytes, {0xFF, 0xD8, 0xFF})) {
    if (auto scaled = jpeg_decode_scaled(*bytes, kModelEdge)) {
      return orient_image(std::move(scaled->image), orientation);
    }
  }
  auto decoded = decode_image(*bytes, path);
  if (!decoded) {
    return make_unexpected(decoded.error().text());
  }
  return orient_image(std::move(*decoded), orientation);
}

}  // namespace quillory
