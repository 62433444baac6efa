#pragma once
// File times as Unix milliseconds, and the capture time by which an import dates a file.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quillory {

// Whole seconds × 1000 plus the truncated remainder; none before 1970.
std::optional<std::int64_t> stat_time_ms(const struct timespec& time);

// The modification time, links followed; none on error or before 1970.
std::optional<std::int64_t> file_mtime_ms(const std::filesystem::path& path);

// The EXIF capture time in the first MiB of the file (camera wall-clock time read as UTC), else
// a movie's own date (as the import pipeline reads it), else the modification time, else the
// creation (birth) time, else none.
std::optional<std::int64_t> capture_time_ms(const std::filesystem::path& path);

}  // namespace quillory
