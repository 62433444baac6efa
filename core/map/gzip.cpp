#include "core/map/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace quillory {

namespace {

constexpr int kGzipWindow = 15 + 16;  // a gzip header and trailer around the deflate data
constexpr std::size_t kStep = 64 * 1024;

std::string zlib_text(const z_stream& stream, int rc) {
  if (stream.msg != nullptr) return stream.msg;
  return zError(rc);
}

}  // namespace

Result<std::vector<std::uint8_t>, std::string> gzip_compress_fast(std::span<const std::uint8_t> data) {
  if (data.size() > std::numeric_limits<uInt>::max()) return make_unexpected(std::string("input too large"));
  z_stream stream{};
  int rc = deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) return make_unexpected(zlib_text(stream, rc));
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  rc = deflate(&stream, Z_FINISH);
  const std::string text = rc == Z_STREAM_END ? std::string() : zlib_text(stream, rc);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (rc != Z_STREAM_END) return make_unexpected(text);
  return out;
}

Result<std::vector<std::uint8_t>, std::string> gzip_decompress(std::span<const std::uint8_t> data,
                                                               std::size_t max_bytes) {
  if (data.size() > std::numeric_limits<uInt>::max()) return make_unexpected(std::string("input too large"));
  z_stream stream{};
  int rc = inflateInit2(&stream, kGzipWindow);
  if (rc != Z_OK) return make_unexpected(zlib_text(stream, rc));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  std::vector<std::uint8_t> out;
  std::string failure;
  while (failure.empty()) {
    const std::size_t have = out.size();
    // One byte past the limit is room enough to tell that the limit is passed.
    out.resize(std::min(have + kStep, max_bytes + 1));
    stream.next_out = out.data() + have;
    stream.avail_out = static_cast<uInt>(out.size() - have);
    rc = inflate(&stream, Z_NO_FLUSH);
    out.resize(out.size() - stream.avail_out);
    if (out.size() > max_bytes) {
      failure = "the resource expands past " + std::to_string(max_bytes) + " bytes";
    } else if (rc == Z_STREAM_END) {
      break;
    } else if (rc == Z_BUF_ERROR || (rc == Z_OK && stream.avail_in == 0 && stream.avail_out > 0)) {
      failure = "unexpected end of data";
    } else if (rc != Z_OK) {
      failure = zlib_text(stream, rc);
    }
  }
  const bool trailing = failure.empty() && stream.avail_in > 0;
  inflateEnd(&stream);
  if (!failure.empty()) return make_unexpected(failure);
  if (trailing) return make_unexpected(std::string("trailing data after the gzip stream"));
  return out;
}

}  // namespace quillory
