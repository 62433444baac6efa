#pragma once
// File times as Unix milliseconds, and the capture time by which an import dates a file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include "core/base/io_error.h"
#include "core/base/result.h"

namespace quillory {

// Whole seconds × 1000 plus the truncated remainder; none before 1970.
std::optional<std::int64_t> stat_time_ms(const struct timespec& time);

// The modification time, links followed; none on error or before 1970.
std::optional<std::int64_t> file_mtime_ms(const std::filesystem::path& path);

// The EXIF capture time in the first MiB of the file (camera wall-clock time read as UTC), else
// a movie's own date (as the import pipeline reads it), else the modification time, else the
// creation (birth) time, else none.
std::optional<std::int64_t> capture_time_ms(const std::filesystem::path& path);

// The first bytes of a file, read once: enough for format detection or the EXIF block.
// Enough for every signature and for the prologue of an XML document, which must reach its root
// element before a drawing can be told from a sidecar.
inline constexpr std::size_t kFormatHeadBytes = 4096;

// Up to `max_bytes` from the start of the file (fewer for a shorter file), or the error of
// opening or reading it.
Result<std::vector<std::uint8_t>, IoError> read_file_head(const std::filesystem::path& path,
                                                          std::size_t max_bytes = kFormatHeadBytes);

}  // namespace quillory
