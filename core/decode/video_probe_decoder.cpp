#include "core/decode/video_probe_decoder.h"

#include "core/decode/extension.h"

namespace quillory {

namespace {

// Video frames come from ffmpeg, never through the registry; claiming the files here gives them
// a clear refusal instead of "no decoder recognizes".
DecodeError refusal() {
  return DecodeError::unavailable("video decoding is gated behind the import-video feature");
}

}  // namespace

std::optional<SourceFormat> VideoProbeDecoder::probe(Bytes, std::string_view path) const {
  if (extension_in(path, {"mov", "mp4", "m4v", "mkv", "avi", "mts", "3gp", "3g2", "mpg", "wmv",
                          "webm", "m2ts", "mpeg"})) {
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
