#include "core/import/file_times.h"

#include <fcntl.h>

#include "core/exif/exif_data.h"
#include "core/hash/read_only_file.h"
#include "core/import/movie_capture.h"

namespace quillory {
namespace {

constexpr std::size_t kExifHeadBytes = 1 << 20;

std::optional<std::int64_t> exif_capture_ms(const std::filesystem::path& path) {
  const auto head = read_file_head(path, kExifHeadBytes);
  if (!head || head->empty()) return std::nullopt;
  const auto exif = exif_parse(*head);
  if (!exif.capture_time) return std::nullopt;
  return exif.capture_time->local_ms;
}

// A movie's own date, as the import dates the video: movies carry no EXIF, and their file times
// tell only when they were copied.
std::optional<std::int64_t> movie_capture_ms(const std::filesystem::path& path) {
  const auto movie = quicktime_read_file(path);
  if (!movie) return std::nullopt;
  return movie_capture(*movie).capture_ms;
}

std::optional<std::int64_t> birth_time_ms(const std::filesystem::path& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0) {
    return std::nullopt;
  }
  const struct timespec time{static_cast<time_t>(info.stx_btime.tv_sec), static_cast<long>(info.stx_btime.tv_nsec)};
  return stat_time_ms(time);
}

}  // namespace

std::optional<std::int64_t> stat_time_ms(const struct timespec& time) {
  if (time.tv_sec < 0) return std::nullopt;
  return static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000;
}

std::optional<std::int64_t> file_mtime_ms(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return stat_time_ms(info.st_mtim);
}

std::optional<std::int64_t> capture_time_ms(const std::filesystem::path& path) {
  if (auto exif = exif_capture_ms(path)) return exif;
  if (auto movie = movie_capture_ms(path)) return movie;
  if (auto mtime = file_mtime_ms(path)) return mtime;
  return birth_time_ms(path);
}

Result<std::vector<std::uint8_t>, IoError> read_file_head(const std::filesystem::path& path, std::size_t max_bytes) {
  auto file = ReadOnlyFile::open(path);
  if (!file) return make_unexpected(file.error());
  std::vector<std::uint8_t> head(max_bytes);
  auto got = file->read_at(0, head);
  if (!got) return make_unexpected(got.error());
  head.resize(*got);
  return head;
}

}  // namespace quillory
