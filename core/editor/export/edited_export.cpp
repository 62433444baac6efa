/*
 * Turns an original and its edit stack into a new image file: read, decode, orient, apply the
 * stack, encode, then publish under the final name. A failing step returns at once with an
 * ExportError of its own kind, and nothing is written until the whole encoded file is in memory.
 * The stop is checked before the read and handed on to the stack's rendering. The functions at the
 * end choose the name for an edited copy.
 */
#include "core/editor/export/edited_export.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "core/base/path_text.h"
#include "core/base/uuid.h"
#include "core/decode/decoder_registry.h"
#include "core/decode/orient.h"
#include "core/decode/pixel_budget.h"
#include "core/editor/edit_stack_apply.h"
#include "core/editor/export/image_encode.h"
#include "platform/files.h"

namespace quillory {
namespace {

constexpr std::string_view kHeicReason = "HEIC export needs the libheif build (D-009 / D-V15)";

Result<DecodedImage, ExportError> render(const EditStack& stack, const std::filesystem::path& source_root,
                                         const std::filesystem::path& source, std::uint32_t orientation,
                                         const SubjectMask* mask, RenderStop stop) {
  // Past the decoders' own limit nothing would decode: such a file is not read into memory.
  auto bytes = platform::read_file_below(source_root, source, kDecodeInputLimit);
  if (!bytes) return make_unexpected(ExportError::io_at(source, bytes.error()));
  // The decoder reads through a view of this string, so the string may be released only after the
  // call returns.
  auto decoded = decode_image(Bytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()),
                              source.native());
  if (!decoded) return make_unexpected(ExportError::decode_failed(decoded.error()));
  bytes->clear();
  // clear() alone keeps the capacity; this asks for the encoded file's memory back before the
  // full-size rendering starts.
  bytes->shrink_to_fit();
  // Orientation comes before the stack, so the edits work on the upright picture.
  DecodedImage oriented = orient_image(std::move(*decoded), orientation);
  auto rendered = edit_stack_apply(stack, std::move(oriented), mask, stop);
  if (!rendered) return make_unexpected(ExportError::render_failed(rendered.error()));
  return std::move(*rendered);
}

Result<std::string, ExportError> encode(const DecodedImage& image, ExportFormat format) {
  // Any kind other than Png is encoded as JPEG here, so Heic must be turned away before this call.
  auto encoded = format.kind == ExportFormat::Kind::Png
                     ? png_encode_rgba(image)
                     : jpeg_encode_rgb(image, jpeg_effective_quality(format.quality));
  if (!encoded) return make_unexpected(ExportError::encode_failed(encoded.error()));
  return std::move(*encoded);
}

}  // namespace

// Zero is tested before the upper limit: 0 gives 90, 75 stays 75 and 200 gives 100, which keeps
// the result in the 1 to 100 that jpeg_encode_rgb takes.
int jpeg_effective_quality(std::uint8_t requested) { return requested == 0 ? 90 : std::min<int>(requested, 100); }

Result<std::string, ExportError> edited_export_encode(const EditStack& stack, const std::filesystem::path& source_root,
                                                      const std::filesystem::path& source, ExportFormat format,
                                                      std::uint32_t orientation, const SubjectMask* mask, RenderStop stop) {
  // An export that is already cancelled ends here without touching the source file.
  if (render_stopped(stop)) return make_unexpected(ExportError::render_failed(EditError{EditError::Kind::Cancelled}));
  auto image = render(stack, source_root, source, orientation, mask, stop);
  if (!image) return make_unexpected(image.error());
  // This comes after rendering, so a read, decode or render error is reported ahead of the
  // unsupported format.
  if (format.kind == ExportFormat::Kind::Heic) return make_unexpected(ExportError::unsupported(std::string(kHeicReason)));
  return encode(*image, format);
}

Status<ExportError> edited_export_render(const EditStack& stack, const std::filesystem::path& source_root,
                                         const std::filesystem::path& source,
                                         const std::filesystem::path& destination, ExportFormat format,
                                         std::uint32_t orientation, const SubjectMask* mask, RenderStop stop) {
  auto bytes = edited_export_encode(stack, source_root, source, format, orientation, mask, stop);
  if (!bytes) return make_unexpected(bytes.error());
  std::filesystem::path staging = destination;
  // The suffix is added to the whole destination path, so the temporary file lies in the same
  // folder and the move stays within it. The fresh UUID keeps two exports to one destination from
  // sharing a temporary file.
  staging += ".tmp-" + Uuid::new_v4().to_string();
  if (auto published = platform::publish_new_file(staging, destination, *bytes); !published) {
    // The error names the destination the caller asked for, not the temporary path.
    return make_unexpected(ExportError::io_at(destination, published.error()));
  }
  return {};
}

namespace {

constexpr unsigned kMaxCopies = 100000;

bool has_file_name(const std::filesystem::path& path) {
  const auto name = path.filename();
  // A path ending in a slash has an empty filename; "." and ".." name folders.
  return !name.empty() && name != "." && name != "..";
}

}  // namespace

bool path_has_png_extension(const std::filesystem::path& path) {
  if (!has_file_name(path)) return false;
  const std::string extension = path.extension().native();  // ".png", or empty for ".png" alone
  if (extension.size() != 4 || !utf8_valid(extension)) return false;
  std::string lower;
  // Only ASCII letters are folded, by hand, so the result does not depend on the locale.
  for (char c : extension.substr(1)) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return lower == "png";
}

std::optional<std::filesystem::path> edited_copy_path(const std::filesystem::path& original) {
  if (!has_file_name(original)) return std::nullopt;
  const std::filesystem::path folder = original.parent_path();
  const std::string stem = utf8_lossy(original.stem().native());
  const std::string extension = path_has_png_extension(original) ? "png" : "jpg";
  // The lowest free number wins, gaps included: with 1 and 3 taken, the copy gets 2.
  for (unsigned n = 1; n <= kMaxCopies; ++n) {
    std::filesystem::path candidate = folder / (stem + "_edited_" + std::to_string(n) + "." + extension);
    // A dangling link counts as taken: the copy would be written through it.
    std::error_code error;
    const auto status = std::filesystem::symlink_status(candidate, error);
    if (error || status.type() == std::filesystem::file_type::not_found) return candidate;
  }
  return std::nullopt;
}

}  // namespace quillory
