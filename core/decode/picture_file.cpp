#include "core/decode/picture_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/path_text.h"
#include "core/decode/decoder_registry.h"
#include "core/decode/image_signature.h"
#include "core/decode/jpeg_codec.h"
#include "core/decode/orient.h"
#include "core/decode/pixel_budget.h"
#include "platform/files.h"

namespace quillory {

namespace {

// Enough for every signature the recognisers look at.
constexpr std::size_t kHeadBytes = 4096;

DecodeError io_error() { return DecodeError::io(IoError::from_errno(errno)); }

// Fills `out` from `offset`; the count read, fewer at the end of the file.
Result<std::size_t, DecodeError> read_at(int fd, std::uint64_t offset, char* out, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return make_unexpected(io_error());
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

Result<std::string, DecodeError> picture_file_read(const std::filesystem::path& folder,
                                                   const std::filesystem::path& path) {
  Result<platform::OpenedBelow, IoError> opened = platform::open_regular_below(folder, path);
  if (!opened) return make_unexpected(DecodeError::io(std::move(opened.error())));
  const platform::OwnedFd& fd = opened->fd;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return make_unexpected(io_error());
  const auto size = static_cast<std::uint64_t>(info.st_size);

  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeadBytes)), '\0');
  auto head = read_at(fd.get(), 0, bytes.data(), bytes.size());
  if (!head) return make_unexpected(head.error());
  bytes.resize(*head);
  static const DecoderList decoders = default_decoders();
  const Bytes head_view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const MediaDecoder* chosen = choose_decoder(decoders, head_view, path.native());
  // The registry's answer for a file nobody takes, and the video decoder's, which takes videos
  // only to refuse them.
  if (chosen == nullptr) return make_unexpected(decode_image(head_view, path.native()).error());
  if (chosen->probe(head_view, path.native()) == SourceFormat::Video) {
    return make_unexpected(chosen->decode_full(head_view).error());
  }
  if (size > kDecodeInputLimit) return make_unexpected(DecodeError::failed(input_too_large_text(size)));
  if (bytes.size() == kHeadBytes && size > kHeadBytes) {
    bytes.resize(static_cast<std::size_t>(size));
    auto rest = read_at(fd.get(), kHeadBytes, bytes.data() + kHeadBytes, bytes.size() - kHeadBytes);
    if (!rest) return make_unexpected(rest.error());
    bytes.resize(kHeadBytes + *rest);
  }
  return bytes;
}

Result<std::string, std::string> picture_file_read_text(const std::filesystem::path& folder,
                                                        const std::filesystem::path& path) {
  auto bytes = picture_file_read(folder, path);
  if (bytes) return std::move(*bytes);
  if (bytes.error().kind == DecodeError::Kind::Io) return make_unexpected("reading " + path_text(path) + ": " + bytes.error().detail);
  return make_unexpected(bytes.error().text());
}

namespace {

constexpr std::uint32_t kModelEdge = 2048;

}  // namespace

Result<DecodedImage, std::string> image_load_for_model(const std::filesystem::path& folder, const std::string& path,
                                                       std::uint32_t orientation) {
  auto file = picture_file_read_text(folder, path);
  if (!file) {
    return make_unexpected(std::move(file.error()));
  }
  const Bytes bytes(reinterpret_cast<const std::uint8_t*>(file->data()), file->size());
  if (has_jpeg_signature(bytes)) {
    if (auto scaled = jpeg_decode_scaled(bytes, kModelEdge)) {
      return orient_image(std::move(scaled->image), orientation);
    }
  }
  auto decoded = decode_image(bytes, path);
  if (!decoded) {
    return make_unexpected(decoded.error().text());
  }
  return orient_image(std::move(*decoded), orientation);
}

}  // namespace quillory
