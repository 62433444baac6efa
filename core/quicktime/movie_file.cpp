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

struct TopLevelBox {
  std::array<char, 4> code{};
  std::uint64_t header_bytes = 8;
  std::optional<std::uint64_t> payload;  // none: runs to the end of the file

  std::string_view type() const { return {code.data(), code.size()}; }
};

// The header of the box at `position`: none when the bytes there are no box header (the file
// ends inside it, or its size is smaller than the header).
Result<std::optional<TopLevelBox>, IoError> top_level_box(const ReadOnlyFile& file, std::uint64_t position) {
  std::array<std::uint8_t, 16> header{};
  const Result<std::size_t, IoError> got = file.read_at(position, header);
  if (!got) return make_unexpected(got.error());
  if (*got < 8) return std::optional<TopLevelBox>();
  const ByteWindow window(header);
  const std::uint32_t size32 = *window.u32(0);
  TopLevelBox box;
  std::copy_n(header.begin() + 4, 4, box.code.begin());
  if (size32 == 1) {
    if (*got < 16) return std::optional<TopLevelBox>();
    const std::uint64_t size = *window.u64(8);
    if (size < 16) return std::optional<TopLevelBox>();
    box.header_bytes = 16;
    box.payload = size - 16;
  } else if (size32 != 0) {
    if (size32 < 8) return std::optional<TopLevelBox>();
    box.payload = size32 - 8;
  }
  return std::optional<TopLevelBox>(box);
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
    const Result<std::optional<TopLevelBox>, IoError> read = top_level_box(file, position);
    if (!read || !*read) return std::nullopt;
    const TopLevelBox& box = **read;
    if (headers == 0 && !is_movie_start(box.type())) return std::nullopt;
    if (!box.payload && box.type() != "moov") return std::nullopt;
    const std::uint64_t payload_start = position + box.header_bytes;

    if (box.type() == "moov") {
      std::vector<std::uint8_t> bytes;
      if (box.payload) {
        if (*box.payload > kMaxMovieBoxPayload) return std::nullopt;
        bytes.resize(static_cast<std::size_t>(*box.payload));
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
    if (payload_start > kMaxFileOffset || *box.payload > kMaxFileOffset - payload_start) return std::nullopt;
    position = payload_start + *box.payload;
  }
  return std::nullopt;
}

Result<bool, IoError> quicktime_file_complete(const ReadOnlyFile& file) {
  const Result<std::uint64_t, IoError> length = file.length();
  if (!length) return make_unexpected(length.error());
  std::uint64_t position = 0;
  bool movie = false;
  bool media = false;
  for (int headers = 0; headers < kMaxTopLevelHeaders && position < *length; ++headers) {
    const Result<std::optional<TopLevelBox>, IoError> read = top_level_box(file, position);
    if (!read) return make_unexpected(read.error());
    // A size of 0 stands only in a box whose writer never came back to set it.
    if (!*read || !(*read)->payload) return false;
    const TopLevelBox& box = **read;
    if (headers == 0 && !is_movie_start(box.type())) return false;
    movie = movie || box.type() == "moov";
    media = media || box.type() == "mdat";
    const std::uint64_t payload_start = position + box.header_bytes;
    if (*box.payload > *length - std::min(*length, payload_start)) return false;
    position = payload_start + *box.payload;
  }
  return movie && media && position == *length;
}

}  // namespace quillory
