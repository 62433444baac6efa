// Finding the movie box in a file: only top-level box headers are read, media data is skipped
// by offset, and the movie box is read whole within a fixed cap.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "core/base/byte_window.h"
#include "core/hash/read_only_file.h"
#include "core/quicktime/quicktime_info.h"

namespace quillory {

namespace {

constexpr std::uint64_t kMaxMovieBoxPayload = 64ull * 1024 * 1024;
constexpr int kMaxTopLevelHeaders = 1024;
constexpr std::uint64_t kMaxFileOffset = std::numeric_limits<std::int64_t>::max();

// Reads exactly buffer.size() bytes at offset.
bool read_exact(const ReadOnlyFile& file, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  const auto n = file.read_at(offset, buffer);
  return n && *n == buffer.size();
}

bool is_movie_start(std::string_view type) {
  for (const std::string_view known : {"ftyp", "moov", "mdat", "free", "skip", "wide"}) {
    if (type == known) return true;
  }
  return false;
}

}  // namespace

std::optional<QuickTimeInfo> quicktime_read_file(const std::filesystem::path& path) {
  const auto opened = ReadOnlyFile::open(path);
  if (!opened) return std::nullopt;
  return quicktime_read_file(*opened);
}

std::optional<QuickTimeInfo> quicktime_read_file(const ReadOnlyFile& file) {
  std::uint64_t position = 0;
  for (int headers = 0; headers < kMaxTopLevelHeaders; ++headers) {
    std::array<std::uint8_t, 8> header{};
    if (!read_exact(file, position, header)) return std::nullopt;
    const ByteWindow window(header);
    const std::uint32_t size32 = *window.u32(0);
    const std::string_view type(reinterpret_cast<const char*>(header.data() + 4), 4);
    if (headers == 0 && !is_movie_start(type)) return std::nullopt;

    std::uint64_t header_bytes = 8;
    std::optional<std::uint64_t> payload;  // none: runs to the end of the file
    if (size32 == 1) {
      std::array<std::uint8_t, 8> large{};
      if (!read_exact(file, position + 8, large)) return std::nullopt;
      const std::uint64_t size = *ByteWindow(large).u64(0);
      if (size < 16) return std::nullopt;
      header_bytes = 16;
      payload = size - 16;
    } else if (size32 == 0) {
      if (type != "moov") return std::nullopt;
    } else {
      if (size32 < 8) return std::nullopt;
      payload = size32 - 8;
    }
    const std::uint64_t payload_start = position + header_bytes;

    if (type == "moov") {
      std::vector<std::uint8_t> bytes;
      if (payload) {
        if (*payload > kMaxMovieBoxPayload) return std::nullopt;
        bytes.resize(static_cast<std::size_t>(*payload));
        if (!read_exact(file, payload_start, bytes)) return std::nullopt;
      } else {
        // Size 0: the box runs to the end of the file, of which at most the cap is read.
        const auto length = file.length();
        if (!length) return std::nullopt;
        const std::uint64_t rest = *length > payload_start ? *length - payload_start : 0;
        bytes.resize(static_cast<std::size_t>(std::min(rest, kMaxMovieBoxPayload)));
        const auto n = file.read_at(payload_start, bytes);
        if (!n) return std::nullopt;
        bytes.resize(*n);
      }
      return quicktime_read_movie_info(bytes);
    }
    if (payload_start > kMaxFileOffset || *payload > kMaxFileOffset - payload_start) return std::nullopt;
    position = payload_start + *payload;
  }
  return std::nullopt;
}

}  // namespace quillory
