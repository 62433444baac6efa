#include <gtest/gtest.h>

#include "core/decode/decode.h"
#include "core/decode/extension.h"
#include "core/decode/heif_codec.h"
#include "core/decode/jpeg_png_decoder.h"
#include "core/decode/modern_decoder.h"
#include "core/decode/svg_decoder.h"
#include "core/decode/video_probe_decoder.h"
#include "tests/core/decode/fixture_encoders.h"

namespace quillory {
namespace {

using testing::ByteVec;
using namespace std::string_view_literals;

ByteVec bytes_of(std::string_view text) { return ByteVec(text.begin(), text.end()); }

ByteVec with_prefix(std::initializer_list<std::uint8_t> prefix, std::size_t total) {
  ByteVec out(prefix);
  out.resize(std::max(total, out.size()), 0);
  return out;
}

TEST(Extension, FollowsTheLastDotOfTheLastComponent) {
  struct Case {
    const char* path;
    const char* ext;
    bool expected;
  };
  const Case cases[] = {
      {"IMG_1.JPG", "jpg", true},
      {"archive.tar.gz", "gz", true},
      {"archive.tar.gz", "tar", false},
      {".jpg", "jpg", false},
      {"photo.", "", true},
      {"photo", "", false},
      {"dir.jpg/photo", "jpg", false},
      {"a/b/c.PnG", "png", true},
      {"..", "", false},
      {"", "", false},
      {"x.J\xC3\x84G", "j\xC3\xA4g", false},  // only A-Z are lowered
      {"x.\xFF", "\xFF", false},              // not UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extension_is(c.path, c.ext), c.expected) << c.path << " / " << c.ext;
  }
  EXPECT_TRUE(extension_in("clip.MP4", {"mov", "mp4"}));
  EXPECT_FALSE(extension_in("clip.mp5", {"mov", "mp4"}));
}

TEST(Probe, EachRecogniserAnswersItsFormats) {
  const JpegPngDecoder jpeg_png;
  const ModernDecoder modern;
  const SvgDecoder svg;
  const HeicDecoder heic;
  const VideoProbeDecoder video;
  struct Case {
    const MediaDecoder& decoder;
    ByteVec bytes;
    const char* path;
    std::optional<SourceFormat> expected;
  };
  const ByteVec tiff_le = with_prefix({'I', 'I', 0x2A, 0x00}, 16);
  const ByteVec png = with_prefix({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 16);
  const ByteVec jpeg = with_prefix({0xFF, 0xD8, 0xFF}, 16);
  ByteVec transport_stream(188 * 3, 0xFF);
  for (std::size_t at = 0; at < transport_stream.size(); at += 188) transport_stream[at] = 0x47;
  const ByteVec avif_mif1 = bytes_of(
      "\0\0\0\x18"
      "ftypmif1xxxx"sv);
  const Case cases[] = {
      {jpeg_png, jpeg, "holiday.PNG", SourceFormat::JpegPng},
      {jpeg_png, png, "scan.jpeg", SourceFormat::JpegPng},
      {jpeg_png, tiff_le, "shot.NEF", std::nullopt},
      {jpeg_png, tiff_le, "scan.tif", SourceFormat::Tiff},
      {jpeg_png, tiff_le, "noext", SourceFormat::Tiff},
      {jpeg_png, ByteVec{0, 0, 1}, "a.ico", SourceFormat::Ico},
      {jpeg_png, with_prefix({0, 0, 1, 0}, 8), "x", SourceFormat::Ico},
      {jpeg_png, bytes_of("GIF87"), "x.gif", SourceFormat::Gif},
      {jpeg_png, bytes_of("GIF87"), "x", std::nullopt},
      {jpeg_png, bytes_of("GIF89a"), "x", SourceFormat::Gif},
      {jpeg_png, bytes_of("BM"), "x", SourceFormat::Bmp},
      {jpeg_png, bytes_of("notes"), "notes.txt", std::nullopt},
      {modern, ByteVec(11, 0), "x.webp", SourceFormat::WebP},
      {modern, bytes_of("RIFF\x10\0\0\0WEBPVP8 "sv), "x", SourceFormat::WebP},
      {modern,
       bytes_of("\0\0\0\x18"
                "ftypavif"sv),
       "x", SourceFormat::Avif},
      {modern, avif_mif1, "x", std::nullopt},
      {modern, avif_mif1, "x.avif", SourceFormat::Avif},
      {modern, ByteVec{0xFF, 0x0A}, "x", SourceFormat::Jxl},
      {modern, ByteVec{0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A}, "x",
       SourceFormat::Jxl},
      {svg, bytes_of("\xEF\xBB\xBF\n  <svg width='1'/>"), "x", SourceFormat::Svg},
      {svg, bytes_of("<?xml version='1.0'?><note/>"), "x", std::nullopt},
      {svg, bytes_of("<!-- c --><svg/>"), "x", SourceFormat::Svg},
      {svg, bytes_of("<!-- c --><svg/>"), "x.svg", SourceFormat::Svg},
      {svg, bytes_of("<?xml version='1.0'?><note/>"), "x.svg", SourceFormat::Svg},
      {heic, avif_mif1, "x", SourceFormat::Heic},
      {heic, ByteVec{}, "IMG_0001.HIF", SourceFormat::Heic},
      {heic,
       bytes_of("\0\0\0\x18"
                "ftypheic"sv),
       "x", SourceFormat::Heic},
      {video, ByteVec{}, "clip.MP4", SourceFormat::Video},
      {video, ByteVec{}, "clip.mp3", std::nullopt},
      // By content: video brands, Matroska, AVI and transport streams; not pictures, RAW or audio.
      {video, bytes_of("\0\0\0\x18" "ftypmp42"sv), "x", SourceFormat::Video},
      {video, bytes_of("\0\0\0\x14" "ftypqt  "sv), "x", SourceFormat::Video},
      {video, bytes_of("\0\0\0\x18" "ftypcrx "sv), "x", std::nullopt},
      {video, bytes_of("\0\0\0\x18" "ftypM4A "sv), "x", std::nullopt},
      {video, avif_mif1, "x", std::nullopt},
      {video, ByteVec{0x1A, 0x45, 0xDF, 0xA3, 0x01}, "x", SourceFormat::Video},
      {video, bytes_of("RIFF\x10\0\0\0AVI LIST"sv), "x", SourceFormat::Video},
      {video, bytes_of("RIFF\x10\0\0\0WAVEfmt "sv), "x", std::nullopt},
      {video, transport_stream, "x", SourceFormat::Video},
      {video, ByteVec(transport_stream.begin(), transport_stream.begin() + 300), "x", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.decoder.probe(c.bytes, c.path), c.expected)
        << c.decoder.debug_name() << " " << c.path;
  }
}

TEST(Registry, FirstRecogniserInOrderDecides) {
  const DecoderList list = default_decoders();
  std::vector<std::string_view> names;
  for (const auto& d : list) {
    names.push_back(d->debug_name());
  }
  // The RAW decoder, where built, sits between the SVG and HEIC decoders.
  std::erase(names, "RawDecoder");
  EXPECT_EQ(names, (std::vector<std::string_view>{"JpegPngDecoder", "ModernDecoder", "SvgDecoder",
                                                  "HeicDecoder", "VideoProbeDecoder"}));
  const ByteVec jpeg = testing::encode_jpeg(8, 8);
  EXPECT_EQ(choose_decoder(list, jpeg, "x.heif")->debug_name(), "JpegPngDecoder");
  const ByteVec tiff_le = with_prefix({'I', 'I', 0x2A, 0x00}, 16);
  const MediaDecoder* raw = choose_decoder(list, tiff_le, "IMG_0001.DNG");
  EXPECT_TRUE(raw == nullptr || raw->debug_name() == "RawDecoder");
  const ByteVec movie = bytes_of("\0\0\0\x18" "ftypisom\0\0\2\0isomiso2avc1mp41"sv);
  EXPECT_EQ(choose_decoder(list, movie, "saved-as.jpg")->debug_name(), "VideoProbeDecoder");
}

TEST(Registry, RefusalsCarryTheirTexts) {
  const ByteVec text = bytes_of("just some notes");
  const auto none = decode_image(text, "dir/notes.txt");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, DecodeError::Kind::Unavailable);
  EXPECT_EQ(none.error().text(), "decoder unavailable: no decoder recognizes dir/notes.txt");

  const auto video = decode_image_preview(text, "clip.MP4", 512);
  ASSERT_FALSE(video);
  EXPECT_EQ(video.error().text(),
            "decoder unavailable: video decoding is gated behind the import-video feature");

  const auto webp = decode_image(ByteVec(11, 'x'), "x.webp");
  ASSERT_FALSE(webp);
  EXPECT_EQ(webp.error().text(),
            "decoder unavailable: file does not match a supported WebP/AVIF/JXL signature");
}

TEST(Registry, DecodesByContentWhateverTheName) {
  const ByteVec png = testing::encode_png(testing::pattern_rgba(5, 3), 5, 3);
  const auto decoded = decode_image(png, "photo.jpg");
  ASSERT_TRUE(decoded) << decoded.error().text();
  EXPECT_EQ(decoded->width, 5u);
  EXPECT_EQ(decoded->height, 3u);

  // A picture whose name promises a format the general reader knows goes to the decoder of its
  // content.
  const ByteVec rgba = testing::pattern_rgba(16, 8);
  const struct {
    const char* name;
    ByteVec bytes;
  } misnamed[] = {
      {"IMG_0001.JPG", testing::encode_heif(rgba, 16, 8, heif_compression_HEVC)},
      {"export.png", testing::encode_heif(rgba, 16, 8, heif_compression_AV1)},
      {"scan.jpg", testing::encode_jxl(rgba, 16, 8)},
  };
  for (const auto& c : misnamed) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty()) << "no encoder";
    const auto named = decode_image(c.bytes, c.name);
    ASSERT_TRUE(named) << named.error().text();
    EXPECT_EQ(named->width, 16u);
    EXPECT_EQ(named->height, 8u);
  }

  const auto ico = decode_image(ByteVec{0, 0, 1}, "a.ico");
  ASSERT_FALSE(ico);
  EXPECT_EQ(ico.error().kind, DecodeError::Kind::Codec);
  EXPECT_TRUE(ico.error().text().starts_with("decode failed: "));
}

}  // namespace
}  // namespace quillory
