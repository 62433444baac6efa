#include "core/actions/subject_mask_load.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "core/decode/decoder_registry.h"
#include "core/library/library_paths.h"
#include "platform/files.h"

namespace quillory {

namespace {

constexpr std::size_t kMaskFileLimit = 256u << 20;

}  // namespace

std::string subject_mask_missing_text() {
  return "the subject mask for this edit is missing — open the photo in the editor and run Select Subject again";
}

Result<SubjectMask, std::string> subject_mask_read(const std::filesystem::path& root, const std::filesystem::path& path) {
  const auto failed = [&](const std::string& reason) { return make_unexpected("could not read " + path.string() + ": " + reason); };
  Result<std::string, IoError> bytes = platform::read_file_below(dot_dir(root), path, kMaskFileLimit);
  if (!bytes) return failed(bytes.error().message);
  const Bytes data{reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()};
  DecodeResult decoded = decode_image(data, path.string());
  if (!decoded) return failed(decoded.error().text());
  if (decoded->width == 0 || decoded->height == 0) return failed("the image is empty");
  SubjectMask mask{decoded->width, decoded->height, {}};
  mask.pixels.reserve(std::size_t{mask.width} * mask.height);
  for (std::size_t at = 0; at < decoded->pixels.size(); at += 4) mask.pixels.push_back(decoded->pixels[at]);
  return mask;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> stored_mask_dimensions(const std::filesystem::path& root,
                                                                              const std::filesystem::path& path) {
  static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Result<platform::OpenedBelow, IoError> file = platform::open_regular_below(dot_dir(root), path);
  if (!file) return std::nullopt;
  std::array<unsigned char, 24> head{};
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t read = ::read(file->fd.get(), head.data() + got, head.size() - got);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return std::nullopt;
    got += static_cast<std::size_t>(read);
  }
  if (!std::equal(std::begin(kSignature), std::end(kSignature), head.begin())) return std::nullopt;
  const auto big_endian = [&](std::size_t at) {
    return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 | std::uint32_t{head[at + 2]} << 8 | head[at + 3];
  };
  const std::uint32_t width = big_endian(16);
  const std::uint32_t height = big_endian(20);
  if (width == 0 || height == 0) return std::nullopt;
  return std::pair{width, height};
}

Result<SubjectMask, std::string> subject_mask_load(const std::filesystem::path& root,
                                                   const std::optional<ContentHash>& hash) {
  if (!hash) return make_unexpected(subject_mask_missing_text());
  Result<SubjectMask, std::string> mask = subject_mask_read(root, subject_mask_path(root, *hash));
  if (!mask) return make_unexpected(subject_mask_missing_text());
  return mask;
}

}  // namespace quillory
