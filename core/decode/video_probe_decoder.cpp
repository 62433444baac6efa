#include "core/decode/video_probe_decoder.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "core/base/byte_window.h"
#include "core/decode/extension.h"

namespace quillory {

using namespace std::string_view_literals;

namespace {

// Video frames come from ffmpeg, never through the registry; claiming the files here gives them
// a clear refusal instead of "no decoder recognizes".
DecodeError refusal() {
  return DecodeError::unavailable("video decoding is gated behind the import-video feature");
}

// The container signatures of camera and phone videos: an ISO base media file of a video brand
// (still-image, audio and RAW brands are not), Matroska or WebM, AVI, and MPEG transport
// streams, bare or with the 4-byte time codes of AVCHD files.
bool has_video_signature(Bytes bytes) {
  const ByteWindow window(bytes);
  if (window.matches(4, "ftyp"sv)) {
    static constexpr std::string_view kBrands[] = {"isom", "iso2", "iso4", "iso5", "iso6", "mp41", "mp42",
                                                   "qt  ", "avc1", "M4V ", "M4VH", "M4VP", "3gp4", "3gp5",
                                                   "3gp6", "3g2a", "mmp4", "MSNV", "XAVC"};
    return std::any_of(std::begin(kBrands), std::end(kBrands),
                       [&](std::string_view brand) { return window.matches(8, brand); });
  }
  if (window.matches(0, "\x1A\x45\xDF\xA3"sv)) return true;
  if (window.matches(0, "RIFF"sv) && window.matches(8, "AVI "sv)) return true;
  const auto transport = [&](std::size_t first, std::size_t packet) {
    return window.u8(first) == 0x47 && window.u8(first + packet) == 0x47 && window.u8(first + 2 * packet) == 0x47;
  };
  return transport(0, 188) || transport(4, 192);
}

}  // namespace

std::optional<SourceFormat> VideoProbeDecoder::probe(Bytes bytes, std::string_view path) const {
  if (extension_in(path, {"mov", "mp4", "m4v", "mkv", "avi", "mts", "3gp", "3g2", "mpg", "wmv",
                          "webm", "m2ts", "mpeg"}) ||
      has_video_signature(bytes)) {
    return SourceFormat::Video;
  }
  return std::nullopt;
}

DecodeResult VideoProbeDecoder::decode_full(Bytes) const { return make_unexpected(refusal()); }

DecodeResult VideoProbeDecoder::decode_preview(Bytes, std::uint32_t) const {
  return make_unexpected(refusal());
}

PreviewResult VideoProbeDecoder::decode_preview_sized(Bytes, std::uint32_t) const {
  return make_unexpected(refusal());
}

}  // namespace quillory
