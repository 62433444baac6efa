#include "core/actions/subject_mask_load.h"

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

Result<SubjectMask, std::string> subject_mask_load(const std::filesystem::path& root,
                                                   const std::optional<ContentHash>& hash) {
  if (!hash) return make_unexpected(subject_mask_missing_text());
  const std::filesystem::path path = subject_mask_path(root, *hash);
  Result<std::string, IoError> bytes = platform::read_file_below(dot_dir(root), path, kMaskFileLimit);
  if (!bytes) return make_unexpected(subject_mask_missing_text());
  const Bytes data{reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()};
  DecodeResult decoded = decode_image(data, path.string());
  if (!decoded || decoded->width == 0 || decoded->height == 0) return make_unexpected(subject_mask_missing_text());
  SubjectMask mask{decoded->width, decoded->height, {}};
  mask.pixels.reserve(std::size_t{mask.width} * mask.height);
  for (std::size_t at = 0; at < decoded->pixels.size(); at += 4) mask.pixels.push_back(decoded->pixels[at]);
  return mask;
}

}  // namespace quillory
