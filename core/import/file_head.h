#pragma once
// The first bytes of a file, read once: enough for format detection or the EXIF block.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/base/io_error.h"
#include "core/base/result.h"

namespace quillory {

// Enough for every signature and for the prologue of an XML document, which must reach its root
// element before a drawing can be told from a sidecar.
inline constexpr std::size_t kFormatHeadBytes = 4096;

// Up to `max_bytes` from the start of the file (fewer for a shorter file), or the error of
// opening or reading it.
Result<std::vector<std::uint8_t>, IoError> read_file_head(const std::filesystem::path& path,
                                                          std::size_t max_bytes = kFormatHeadBytes);

}  // namespace quillory
