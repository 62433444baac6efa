#pragma once
// Renders an asset's original and edit stack into a finished JPEG or PNG file. Blocking: reads,
// decodes, renders and encodes full-size images, so callers run it on a blocking worker thread.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/editor/edit_stack.h"
#include "core/editor/export/export_error.h"
#include "core/editor/mask/subject_mask.h"
#include "core/editor/render_stop.h"

namespace quillory {

struct ExportFormat {
  enum class Kind { Jpeg, Png, Heic };
  Kind kind = Kind::Jpeg;
  std::uint8_t quality = 92;  // Jpeg only: 0 means 90, above 100 means 100

  static ExportFormat jpeg(std::uint8_t quality) { return {Kind::Jpeg, quality}; }
  static ExportFormat png() { return {Kind::Png, 0}; }
  static ExportFormat heic() { return {Kind::Heic, 0}; }
};

// The JPEG quality actually used for a requested one.
int jpeg_effective_quality(std::uint8_t requested);

// Reads the source (below `source_root`, the library's root for an original, through no link) and
// decodes it at full size, applies the EXIF orientation (2 to 8), renders the stack and encodes
// it: the bytes of the file to write. A raised stop ends it with a cancelled render.
Result<std::string, ExportError> edited_export_encode(const EditStack& stack, const std::filesystem::path& source_root,
                                                      const std::filesystem::path& source, ExportFormat format,
                                                      std::uint32_t orientation, const SubjectMask* mask,
                                                      RenderStop stop = nullptr);

// edited_export_encode, written to the destination. The file is written under a temporary name
// beside the destination, flushed and closed, and then moved to the destination only when nothing
// has that name yet: success means every byte reached the file, and a failure leaves nothing
// under the destination's name.
Status<ExportError> edited_export_render(const EditStack& stack, const std::filesystem::path& source_root,
                                         const std::filesystem::path& source,
                                         const std::filesystem::path& destination, ExportFormat format,
                                         std::uint32_t orientation, const SubjectMask* mask,
                                         RenderStop stop = nullptr);

// Names of edited copies beside their original, and the choice of PNG output by extension.
// The first of stem_edited_1.ext, stem_edited_2.ext, ... up to 100000 that does not exist beside
// the original; ext is png for a PNG original, else jpg. None for a path without a file name or
// when every candidate exists.
std::optional<std::filesystem::path> edited_copy_path(const std::filesystem::path& original);

// True when the file name has an extension (after a dot that is not its first character) that is
// "png" in any letter case.
bool path_has_png_extension(const std::filesystem::path& path);

}  // namespace quillory
