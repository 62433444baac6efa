#include <gtest/gtest.h>

#include <string>

#include "core/exif/exif_data.h"
#include "tests/core/exif/tiff_builder.h"

namespace quillory {
namespace {

using testing::Bytes;
using testing::TiffBuilder;

void be32(Bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
void le32(Bytes& out, std::uint32_t v) {
  for (int s = 0; s <= 24; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
void text(Bytes& out, std::string_view t) { out.insert(out.end(), t.begin(), t.end()); }
void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
Bytes box(std::string_view type, const Bytes& payload) {
  Bytes out;
  be32(out, static_cast<std::uint32_t>(payload.size() + 8));
  text(out, type);
  append(out, payload);
  return out;
}

Bytes sample_block(bool little = true) {
  TiffBuilder tiff(little);
  tiff.ifd0 = {tiff.shorts(274, {8}), tiff.ascii(271, "Maker")};
  return tiff.build();
}

void expect_sample(const Bytes& file, const char* what) {
  const auto data = exif_parse(file);
  EXPECT_EQ(data.orientation, 8u) << what;
  EXPECT_EQ(data.make, "Maker") << what;
}

TEST(ExifContainers, BareTiffInBothByteOrders) {
  expect_sample(sample_block(true), "II");
  expect_sample(sample_block(false), "MM");
}

TEST(ExifContainers, JpegSkipsOtherSegmentsAndFillBytes) {
  Bytes jpeg = {0xff, 0xd8};
  const std::string xmp = "http://ns.adobe.com/xap/1.0/";
  jpeg.insert(jpeg.end(), {0xff, 0xe1, 0, static_cast<std::uint8_t>(xmp.size() + 2)});
  text(jpeg, xmp);
  jpeg.insert(jpeg.end(), {0xff, 0xff});  // fill bytes before the next marker
  const Bytes exif = testing::jpeg_with_exif(sample_block());
  jpeg.insert(jpeg.end(), exif.begin() + 8, exif.end());  // its segments after SOI and APP0
  expect_sample(jpeg, "jpeg");

  // The block ends with its segment: a value past the segment is outside the block.
  Bytes cut = testing::jpeg_with_exif(sample_block());
  cut[10] = static_cast<std::uint8_t>(cut[11] - 8);
  cut[11] = static_cast<std::uint8_t>(cut[11] - 8);
  EXPECT_TRUE(exif_parse(cut).fields.empty());
  // Exif after the start of scan is not read.
  Bytes late = {0xff, 0xd8, 0xff, 0xda, 0, 2};
  append(late, Bytes(exif.begin() + 8, exif.end()));
  EXPECT_TRUE(exif_parse(late).fields.empty());
}

TEST(ExifContainers, PngExifChunk) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  be32(png, 13);
  text(png, "IHDR");
  png.resize(png.size() + 13 + 4, 0);
  const Bytes block = sample_block(false);
  be32(png, static_cast<std::uint32_t>(block.size()));
  text(png, "eXIf");
  append(png, block);
  be32(png, 0);  // CRC, not checked
  expect_sample(png, "png");
}

TEST(ExifContainers, WebpExifChunkWithOrWithoutTheJpegPrefix) {
  for (const bool prefixed : {false, true}) {
    Bytes chunk = prefixed ? Bytes{'E', 'x', 'i', 'f', 0, 0} : Bytes{};
    append(chunk, sample_block());
    Bytes webp;
    text(webp, "RIFF");
    le32(webp, 0);
    text(webp, "WEBPVP8X");
    le32(webp, 10);
    webp.resize(webp.size() + 10, 0);
    text(webp, "ICCP");
    le32(webp, 3);  // odd size, padded
    webp.insert(webp.end(), {1, 2, 3, 0});
    text(webp, "EXIF");
    le32(webp, static_cast<std::uint32_t>(chunk.size()));
    append(webp, chunk);
    expect_sample(webp, prefixed ? "webp with prefix" : "webp");
  }
}

Bytes heif(std::uint8_t iloc_version, std::string_view brand) {
  const Bytes block = sample_block(false);
  Bytes item;  // the Exif item: offset to the TIFF header, then "Exif\0\0" and the block
  be32(item, 6);
  text(item, std::string_view("Exif\0\0", 6));
  append(item, block);

  Bytes ftyp;
  text(ftyp, "heic");
  be32(ftyp, 0);
  text(ftyp, "mif1");
  text(ftyp, brand);

  Bytes infe_image = {2, 0, 0, 0, 0, 1, 0, 0};
  text(infe_image, "hvc1");
  infe_image.push_back(0);
  Bytes infe_exif = {2, 0, 0, 0, 0, 2, 0, 0};
  text(infe_exif, "Exif");
  infe_exif.push_back(0);
  Bytes iinf = {0, 0, 0, 0, 0, 2};
  append(iinf, box("infe", infe_image));
  append(iinf, box("infe", infe_exif));

  const auto build = [&](std::size_t item_at) {
    Bytes iloc = {iloc_version, 0, 0, 0, 0x44, 0x00, 0, 2};
    for (const std::uint16_t id : {1, 2}) {
      iloc.insert(iloc.end(), {0, static_cast<std::uint8_t>(id)});
      if (iloc_version == 1) iloc.insert(iloc.end(), {0, 0});  // construction method: file
      iloc.insert(iloc.end(), {0, 0, 0, 1});                  // data reference, one extent
      be32(iloc, static_cast<std::uint32_t>(id == 2 ? item_at : 0));
      be32(iloc, static_cast<std::uint32_t>(id == 2 ? item.size() : 0));
    }
    Bytes meta = {0, 0, 0, 0};
    append(meta, box("iinf", iinf));
    append(meta, box("iloc", iloc));
    Bytes file = box("ftyp", ftyp);
    append(file, box("meta", meta));
    return file;
  };
  // The item lies in the media data after the ftyp and meta boxes and the mdat header.
  Bytes file = build(build(0).size() + 8);
  append(file, box("mdat", item));
  return file;
}

TEST(ExifContainers, HeifExifItem) {
  expect_sample(heif(0, "heic"), "heif, iloc 0");
  expect_sample(heif(1, "avif"), "heif, iloc 1");
  expect_sample(heif(0, "msf1"), "sequence brand");
  // Neither mif1 nor msf1 listed: not read.
  Bytes mp4 = heif(0, "isom");
  const std::string_view isom = "isom";
  std::copy(isom.begin(), isom.end(), mp4.begin() + 16);  // the compatible brand "mif1"
  EXPECT_TRUE(exif_parse(mp4).fields.empty());
}

TEST(ExifContainers, CameraRawLayoutsAndJpegXl) {
  // Panasonic and Olympus RAW files are TIFF under a magic number of their own.
  Bytes rw2 = sample_block(true);
  rw2[2] = 0x55;
  expect_sample(rw2, "rw2");
  Bytes orf = sample_block(true);
  orf[2] = 'R', orf[3] = 'O';
  expect_sample(orf, "orf");
  Bytes orf_big = sample_block(false);
  orf_big[2] = 'O', orf_big[3] = 'R';
  expect_sample(orf_big, "orf, big-endian");

  // A JPEG XL container: its signature box, then boxes; the Exif box has a header offset.
  Bytes jxl = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  append(jxl, box("ftyp", {'j', 'x', 'l', ' ', 0, 0, 0, 0, 'j', 'x', 'l', ' '}));
  Bytes exif_payload;
  be32(exif_payload, 2);
  append(exif_payload, {0xAA, 0xBB});
  append(exif_payload, sample_block());
  append(jxl, box("Exif", exif_payload));
  append(jxl, box("jxlc", {0xFF, 0x0A}));
  // Its codestream's orientation holds (the decoder applies it), so the Exif one turns nothing.
  const auto from_jxl = exif_parse(jxl);
  EXPECT_EQ(from_jxl.make, "Maker");
  EXPECT_FALSE(from_jxl.orientation);
  EXPECT_TRUE(from_jxl.fields.contains("Primary.Orientation"));

  // A Fujifilm RAF: its header names where the JPEG preview lies, whose EXIF describes the file.
  const Bytes jpeg = testing::jpeg_with_exif(sample_block());
  Bytes raf(100, 0);
  std::copy_n("FUJIFILMCCD-RAW ", 16, raf.begin());
  const auto put_be32 = [&](std::size_t at, std::size_t v) {
    for (int i = 0; i < 4; ++i) raf[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  put_be32(84, raf.size());
  put_be32(88, jpeg.size());
  append(raf, jpeg);
  expect_sample(raf, "raf");
  put_be32(88, jpeg.size() + 1);  // runs past the file
  EXPECT_TRUE(exif_parse(raf).fields.empty());
}

// A CR3 of boxes: its file type, and in moov the metadata box with its TIFF blocks.
Bytes cr3(const Bytes& cmt1, const Bytes& cmt2, const Bytes& cmt4) {
  Bytes metadata = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0, 0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
  append(metadata, box("CNCV", Bytes(8, 'x')));
  append(metadata, box("CMT1", cmt1));
  append(metadata, box("CMT2", cmt2));
  append(metadata, box("CMT4", cmt4));
  Bytes file = box("ftyp", {'c', 'r', 'x', ' ', 0, 0, 0, 1});
  append(file, box("moov", box("uuid", metadata)));
  return file;
}

TEST(ExifContainers, Cr3DirectoriesInBlocksOfTheirOwn) {
  TiffBuilder exif;
  exif.ifd0 = {exif.ascii(36867, "2021:05:12 12:21:21"), exif.ascii(36881, "+02:00")};
  TiffBuilder gps(false);
  gps.ifd0 = {gps.ascii(1, "N"), gps.rationals(2, {{50, 1}, {30, 1}, {0, 1}}), gps.ascii(3, "W"),
              gps.rationals(4, {{3, 1}, {30, 1}, {0, 1}})};
  const Bytes file = cr3(sample_block(), exif.build(), gps.build());
  expect_sample(file, "cr3");
  const ExifData data = exif_parse(file);
  ASSERT_TRUE(data.capture_time);
  EXPECT_EQ(data.capture_time->offset_minutes, 120);
  EXPECT_DOUBLE_EQ(data.latitude.value_or(0), 50.5);
  EXPECT_DOUBLE_EQ(data.longitude.value_or(0), -3.5);

  // A broken EXIF block is left out; the image directory stands.
  Bytes broken = exif.build();
  broken[5] = 0x7f;  // the first directory's offset past the block
  const ExifData partial = exif_parse(cr3(sample_block(), broken, gps.build()));
  EXPECT_EQ(partial.make, "Maker");
  EXPECT_FALSE(partial.capture_time);
  EXPECT_TRUE(partial.latitude);
}

}  // namespace
}  // namespace quillory
