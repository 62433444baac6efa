#include "core/exif/exif_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/core/exif/tiff_builder.h"

namespace quillory {
namespace {

using testing::Bytes;
using testing::TiffBuilder;
using testing::jpeg_with_exif;

constexpr std::uint16_t kMake = 271, kOrientation = 274, kDateTime = 306, kDateTimeOriginal = 36867,
                        kDateTimeDigitized = 36868, kOffsetTimeOriginal = 36881, kUserComment = 37510,
                        kCustomRendered = 41985, kLensModel = 42036;

ExifData parse(const Bytes& bytes) { return exif_parse(bytes); }
ExifData parse_jpeg(const TiffBuilder& tiff) { return parse(jpeg_with_exif(tiff.build())); }

void expect_empty(const ExifData& data) {
  EXPECT_TRUE(data.fields.is_object());
  EXPECT_TRUE(data.fields.empty()) << data.fields.dump();
  EXPECT_FALSE(data.make || data.orientation || data.capture_time || data.latitude || data.longitude ||
               data.user_comment || data.custom_rendered || data.content_identifier);
}

TEST(ExifParse, InputsWithoutExifGiveEmptyData) {
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
  expect_empty(parse(png));
  expect_empty(parse(Bytes{'h', 'e', 'l', 'l', 'o'}));
  expect_empty(parse({}));
  expect_empty(parse(jpeg_with_exif({})));
}

TEST(ExifParse, CaptureTimeWithOffsetFromAJpeg) {
  TiffBuilder tiff;
  tiff.exif = {tiff.ascii(kDateTimeOriginal, "2021:07:04 18:30:05"), tiff.ascii(kOffsetTimeOriginal, "+02:00")};
  const auto data = parse_jpeg(tiff);
  ASSERT_TRUE(data.capture_time);
  EXPECT_EQ(data.capture_time->local_ms, 1625423405000);
  EXPECT_EQ(data.capture_time->offset_minutes, 120);
  EXPECT_EQ(data.fields.at("Primary.DateTimeOriginal"), "\"2021:07:04 18:30:05\"");
}

TEST(ExifParse, CaptureTimeFallsBackThroughTheDatePairs) {
  struct Case {
    const char* original;
    const char* digitized;
    const char* date_time;
    std::optional<std::int64_t> expected_ms;
  };
  const Case cases[] = {
      {"    :  :     :  :  ", "2020:01:02 03:04:05", "2019:01:01 00:00:00", 1577934245000},
      {":2021:01:01 00:00:00", nullptr, "2021:02:30 10:00:00", 1614679200000},  // runs on to 2 March
      {"2021:13:01 00:00:00", "2021:01:01 24:00:00", "2021:01:01 00:00:60", std::nullopt},
      {"2021:01:01 00:00", nullptr, "2021-01-01T00:00:00.123Z", 1609459200000},
      {"99999999999:01:01 00:00:00", nullptr, nullptr, std::nullopt},  // does not fit in 32 bits
      {"1969:12:31 23:59:59", nullptr, nullptr, -1000},
  };
  for (const auto& c : cases) {
    TiffBuilder tiff;
    tiff.exif.push_back(tiff.ascii(kDateTimeOriginal, c.original));
    if (c.digitized) tiff.exif.push_back(tiff.ascii(kDateTimeDigitized, c.digitized));
    if (c.date_time) tiff.ifd0.push_back(tiff.ascii(kDateTime, c.date_time));
    const auto data = parse_jpeg(tiff);
    ASSERT_EQ(data.capture_time.has_value(), c.expected_ms.has_value()) << c.original;
    if (c.expected_ms) {
      EXPECT_EQ(data.capture_time->local_ms, *c.expected_ms) << c.original;
    }
  }
}

TEST(ExifParse, MalformedOffsetsLeaveTheOffsetAbsentButKeepTheTime) {
  for (const char* offset : {"+24:00", "02:00", "+2", "+02:60", "+02:0x", ""}) {
    TiffBuilder tiff;
    tiff.exif = {tiff.ascii(kDateTimeOriginal, "2021:07:04 18:30:05"), tiff.ascii(kOffsetTimeOriginal, offset)};
    const auto data = parse_jpeg(tiff);
    ASSERT_TRUE(data.capture_time) << offset;
    EXPECT_FALSE(data.capture_time->offset_minutes) << offset;
  }
  TiffBuilder tiff;
  tiff.exif = {tiff.ascii(kDateTimeOriginal, "2021:07:04 18:30:05"), tiff.ascii(kOffsetTimeOriginal, " -09:30 ")};
  EXPECT_EQ(parse_jpeg(tiff).capture_time->offset_minutes, -570);
}

TEST(ExifParse, GpsCoordinates) {
  struct Case {
    const char* ref;
    std::uint16_t type;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> parts;
    std::optional<double> expected;
  };
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> dms = {{40, 1}, {26, 1}, {4614, 100}};
  const Case cases[] = {
      {"S", 5, dms, -40.446150},
      {"s", 5, dms, -40.446150},
      {" N ", 5, dms, 40.446150},
      {"X", 5, dms, std::nullopt},
      {"NS", 5, dms, std::nullopt},
      {"N", 10, dms, 40.446150},                           // signed rationals, as some phones write
      {"S", 10, {{0xFFFFFFD8, 1}, {26, 1}, {4614, 100}}, -40.446150},  // the reference gives the sign
      {"N", 5, {{40, 1}, {26, 1}}, std::nullopt},          // seconds missing
      {"N", 5, {{40, 1}, {26, 0}, {0, 1}}, std::nullopt},  // a zero denominator is no position
      {"N", 5, {{0, 0}, {0, 1}, {0, 1}}, std::nullopt},
      {"N", 5, {{1, 0}, {0, 1}, {0, 1}}, std::nullopt},
  };
  for (const auto& c : cases) {
    TiffBuilder tiff;
    auto coordinate = tiff.rationals(2, {});
    for (const auto& [n, d] : c.parts) {
      tiff.put(coordinate.data, n, 4);
      tiff.put(coordinate.data, d, 4);
    }
    coordinate.count = static_cast<std::uint32_t>(c.parts.size());
    coordinate.type = c.type;
    tiff.gps = {tiff.ascii(1, c.ref), coordinate, tiff.ascii(3, "W"), tiff.rationals(4, {{3, 1}, {30, 1}, {0, 1}})};
    const auto data = parse_jpeg(tiff);
    ASSERT_EQ(data.latitude.has_value(), c.expected.has_value()) << c.ref << " " << c.parts.size();
    if (c.expected) {
      EXPECT_NEAR(*data.latitude, *c.expected, 1e-9);
    }
    // A position is both coordinates or none: the good longitude goes with a dropped latitude.
    ASSERT_EQ(data.longitude.has_value(), c.expected.has_value());
    if (c.expected) {
      EXPECT_DOUBLE_EQ(*data.longitude, -3.5);
    }
    EXPECT_FALSE(data.latitude && !std::isfinite(*data.latitude));
  }
}

// A coordinate off the Earth drops the whole position; the edges themselves are places.
TEST(ExifParse, APositionOffTheEarthIsDropped) {
  struct Case {
    std::uint32_t latitude_degrees;
    const char* latitude_ref;
    std::uint32_t longitude_degrees;
    bool kept;
  };
  const Case cases[] = {
      {90, "N", 180, true},   {90, "S", 180, true},   {213, "N", 103, false},
      {91, "S", 10, false},   {45, "N", 181, false},  {0, "N", 0, true},
  };
  for (const auto& c : cases) {
    TiffBuilder tiff;
    tiff.gps = {tiff.ascii(1, c.latitude_ref), tiff.rationals(2, {{c.latitude_degrees, 1}, {0, 1}, {0, 1}}),
                tiff.ascii(3, "E"), tiff.rationals(4, {{c.longitude_degrees, 1}, {0, 1}, {0, 1}})};
    const auto data = parse_jpeg(tiff);
    SCOPED_TRACE(std::to_string(c.latitude_degrees) + c.latitude_ref + " " + std::to_string(c.longitude_degrees));
    EXPECT_EQ(data.latitude.has_value(), c.kept);
    EXPECT_EQ(data.longitude.has_value(), c.kept);
    EXPECT_TRUE(data.fields.contains("Primary.GPSLatitude"));  // the field itself stays on record
  }
}

TEST(ExifParse, TextFieldsAreTrimmedWhileTheMapKeepsTheQuotedRawText) {
  TiffBuilder tiff(false);  // big-endian
  tiff.ifd0 = {tiff.ascii(kMake, "  Canon  "), tiff.ascii(272, "EOS\t\"R\"\\\x01\xc3\xa9")};
  tiff.exif = {tiff.ascii(kLensModel, "RF24-70mm"), tiff.ascii(kDateTimeOriginal, "2021:07:04 18:30:05")};
  const auto data = parse_jpeg(tiff);
  EXPECT_EQ(data.make, "Canon");
  EXPECT_EQ(data.model, "EOS\t\"R\"\\\x01\xc3\xa9");
  EXPECT_EQ(data.lens_model, "RF24-70mm");
  EXPECT_EQ(data.fields.at("Primary.Make"), "\"  Canon  \"");
  EXPECT_EQ(data.fields.at("Primary.Model"), "\"EOS\\x09\\\"R\\\"\\\\\\x01\\xc3\\xa9\"");

  TiffBuilder invalid;
  invalid.ifd0 = {invalid.ascii(kMake, "\xff\xfe")};
  EXPECT_FALSE(parse_jpeg(invalid).make);
}

TEST(ExifParse, UserComment) {
  const std::string ascii("ASCII\0\0\0 Screenshot ", 20);
  TiffBuilder tiff;
  tiff.exif = {tiff.undefined(kUserComment, ascii)};
  auto data = parse_jpeg(tiff);
  EXPECT_EQ(data.user_comment, "Screenshot");
  EXPECT_EQ(data.fields.at("Primary.UserComment"), "0x41534349490000002053637265656e73686f7420");

  const std::string unicode("UNICODE\0 Screenshot ", 20);
  tiff.exif = {tiff.undefined(kUserComment, unicode)};
  EXPECT_FALSE(parse_jpeg(tiff).user_comment);
  tiff.exif = {tiff.ascii(kUserComment, "ASCII")};  // another type than UNDEFINED
  EXPECT_FALSE(parse_jpeg(tiff).user_comment);

  const auto text = [](std::string_view bytes) {
    return exif_user_comment_text({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  };
  EXPECT_EQ(text(std::string_view("\0\0\0\0\0\0\0\0\0 hi\0", 12)), "hi");
  EXPECT_FALSE(text(std::string_view("ASCII\0\0", 7)));
  EXPECT_FALSE(text(std::string_view("ASCII\0\0\0 \0 ", 11)));
  EXPECT_FALSE(text(std::string_view("ASCII\0\0\0\xc3", 9)));
  EXPECT_FALSE(text(std::string_view("JIS\0\0\0\0\0abc", 11)));
}

TEST(ExifParse, CodedFieldsAndTheirDisplayTexts) {
  TiffBuilder tiff;
  tiff.ifd0 = {tiff.shorts(kOrientation, {6}), tiff.shorts(296, {3}), tiff.rationals(282, {{300, 1}}),
               tiff.rationals(283, {{300, 1}})};
  tiff.exif = {tiff.shorts(kCustomRendered, {6}), tiff.longs(40962, {4032}), tiff.shorts(40963, {3024}),
               tiff.rationals(41486, {{100, 1}})};
  tiff.ifd1 = {tiff.shorts(kOrientation, {9}), tiff.shorts(259, {6}), tiff.rationals(282, {{72, 1}})};
  const auto data = parse_jpeg(tiff);
  EXPECT_EQ(data.orientation, 6u);
  EXPECT_EQ(data.custom_rendered, 6u);
  EXPECT_EQ(data.pixel_x_dimension, 4032u);
  EXPECT_EQ(data.pixel_y_dimension, 3024u);
  EXPECT_EQ(data.fields.at("Primary.Orientation"), "row 0 at right and column 0 at top");
  EXPECT_EQ(data.fields.at("Primary.CustomRendered"), "[reserved custom rendered 6]");
  EXPECT_EQ(data.fields.at("Primary.XResolution"), "300/1 pixels per cm");
  // the unit field is missing: its default
  EXPECT_EQ(data.fields.at("Primary.FocalPlaneXResolution"), "100/1 pixels per inch");
  EXPECT_EQ(data.fields.at("Thumbnail.Orientation"), "[reserved orientation 9]");
  EXPECT_EQ(data.fields.at("Thumbnail.Compression"), "6");
  EXPECT_EQ(data.fields.at("Thumbnail.XResolution"), "72/1 pixels per inch");

  TiffBuilder typed;
  typed.ifd0 = {typed.ascii(kOrientation, "6")};
  typed.exif = {typed.longs(kCustomRendered, {7}, 9)};  // SLONG
  typed.ifd1 = {typed.shorts(kOrientation, {3})};
  const auto other = parse_jpeg(typed);
  EXPECT_FALSE(other.orientation);  // not an integer type; the thumbnail's value is never used
  EXPECT_FALSE(other.custom_rendered);
  EXPECT_EQ(other.fields.at("Primary.Orientation"), "\"6\"");
}

TEST(ExifParse, DefaultRenderingByTypeAndKeys) {
  TiffBuilder tiff(false);
  std::vector<testing::TiffEntry> entries = {
      tiff.shorts(50000, {1, 65535}),
      tiff.shorts(50001, {65535, 1}, 8),                              // SSHORT
      tiff.longs(50002, {0xffffffff}, 9),                             // SLONG
      tiff.rationals(50003, {{1, 3}, {0, 0}}),
      tiff.rationals(50004, {{0xffffffff, 2}}, 10),                   // SRATIONAL -1/2
      tiff.longs(50005, {0x3fc00000}, 11),                            // FLOAT 1.5
      tiff.undefined(50006, Bytes{0x00, 0xab, 0x10}),
      {50007, 13, 2, Bytes{0x00, 0x00, 0x01, 0xa2}},                  // a type the reader does not know
      tiff.ascii(50008, std::string_view("one\0two", 7)),
  };
  Bytes dbl;
  tiff.put(dbl, 0x3ff0000000000000ull, 8);
  entries.push_back({50009, 12, 1, dbl});
  tiff.ifd0 = entries;
  tiff.exif = {tiff.shorts(42080, {2}), tiff.shorts(41992, {1})};
  tiff.gps = {tiff.shorts(200, {1})};
  tiff.interop = {tiff.ascii(1, "R98")};
  tiff.ifd1 = {tiff.shorts(259, {6})};
  tiff.ifd2 = {tiff.shorts(259, {1}), tiff.shorts(259, {7})};
  const auto data = parse_jpeg(tiff);
  const auto& f = data.fields;
  EXPECT_EQ(f.at("Primary.Tag(Tiff, 50000)"), "1, 65535");
  EXPECT_EQ(f.at("Primary.Tag(Tiff, 50001)"), "-1, 1");
  EXPECT_EQ(f.at("Primary.Tag(Tiff, 50002)"), "-1");
  EXPECT_EQ(f.at("Primary.Tag(Tiff, 50003)"), "1/3, 0/0");
  EXPECT_EQ(f.at("Primary.Tag(Tiff, 50004)"), "-1/2");
  EXPECT_EQ(f.at("Primary.Tag(Tiff, 50005)"), "1.5");
  EXPECT_EQ(f.at("Primary.Tag(Tiff, 50006)"), "0x00ab10");
  EXPECT_EQ(f.at("Primary.Tag(Tiff, 50007)"), "unknown value (type=13, count=2, offset=0x1a2)");
  EXPECT_EQ(f.at("Primary.Tag(Tiff, 50008)"), "\"one\", \"two\"");
  EXPECT_EQ(f.at("Primary.Tag(Tiff, 50009)"), "1");
  EXPECT_EQ(f.at("Primary.Tag(Exif, 42080)"), "2");
  EXPECT_EQ(f.at("Primary.Contrast"), "soft");
  EXPECT_EQ(f.at("Primary.Tag(Gps, 200)"), "1");
  EXPECT_EQ(f.at("Primary.InteroperabilityIndex"), "\"R98\"");
  EXPECT_EQ(f.at("Thumbnail.Compression"), "6");
  EXPECT_EQ(f.at("Other.Compression"), "7");  // the later of two equal keys wins

  // members are in byte order of their keys
  std::string previous;
  for (const auto& [key, value] : f.items()) {
    EXPECT_LT(previous, key);
    previous = key;
  }
}

TEST(ExifParse, StrictReadFailsWholeOnAnyMalformedPart) {
  const auto valid = [] {
    TiffBuilder tiff;
    tiff.ifd0 = {tiff.shorts(kOrientation, {6}), tiff.ascii(kMake, "Canon")};
    tiff.exif = {tiff.ascii(kDateTimeOriginal, "2021:07:04 18:30:05")};
    return tiff.build();
  }();
  ASSERT_EQ(parse(valid).orientation, 6u);

  auto value_out_of_range = valid;  // Make's value offset (entry 2 of IFD0) past the end
  value_out_of_range[8 + 2 + 12 + 8] = 0xf0;
  auto bad_magic = valid;
  bad_magic[2] = 43;
  auto truncated = valid;
  truncated.resize(20);
  auto pointer_type = valid;  // the EXIF pointer as a SHORT
  pointer_type[8 + 2 + 12 * 2 + 2] = 3;
  auto exif_points_back = valid;  // the EXIF pointer names IFD0
  exif_points_back[8 + 2 + 12 * 2 + 8] = 8;
  auto huge_count = valid;  // a count far past the block
  huge_count[8 + 2 + 12 + 4] = 0xff;
  huge_count[8 + 2 + 12 + 7] = 0xff;
  for (const auto* broken : {&value_out_of_range, &bad_magic, &truncated, &pointer_type, &exif_points_back,
                             &huge_count}) {
    expect_empty(parse(*broken));
    expect_empty(parse(jpeg_with_exif(*broken)));
  }

}

TEST(ExifParse, ABrokenLinkAfterThePrimaryImageKeepsThePrimaryImage) {
  TiffBuilder tiff;
  tiff.ifd0 = {tiff.shorts(kOrientation, {6}), tiff.ascii(kMake, "Canon")};
  tiff.exif = {tiff.ascii(kDateTimeOriginal, "2021:07:04 18:30:05")};
  tiff.ifd1 = {tiff.shorts(kOrientation, {1}), tiff.ascii(kMake, "Thumb")};
  const Bytes valid = tiff.build();
  ASSERT_EQ(parse(valid).fields.count("Thumbnail.Make"), 1u);
  const std::size_t ifd0_next = 8 + 2 + 12 * 3;
  const std::size_t ifd1 = valid[ifd0_next];

  auto next_out_of_range = valid;  // IFD0 points past the block
  next_out_of_range[ifd0_next] = 0xff;
  next_out_of_range[ifd0_next + 1] = 0xff;
  auto looped = valid;  // IFD0 names itself as the next directory
  looped[ifd0_next] = 8;
  auto broken_thumbnail = valid;  // IFD1's Make value lies past the block
  broken_thumbnail[ifd1 + 2 + 12 + 9] = 0xf0;
  for (const auto* broken : {&next_out_of_range, &looped, &broken_thumbnail}) {
    const ExifData data = parse(*broken);
    EXPECT_EQ(data.orientation, 6u);
    EXPECT_EQ(data.make, "Canon");
    EXPECT_TRUE(data.capture_time);
    EXPECT_EQ(data.fields.count("Thumbnail.Make"), 0u);
    EXPECT_EQ(data.fields.count("Thumbnail.Orientation"), 0u);
  }
}

TEST(ExifParse, FieldTextIsBoundedWhenManyEntriesShareOneLargeValue) {
  TiffBuilder tiff;
  tiff.ifd0 = {tiff.undefined(50000, Bytes(1000, 0xab))};
  auto bytes = tiff.build();
  // Repeat the entry 20 000 times: each renders 2 KB of text from the same 1000 bytes.
  const Bytes entry(bytes.begin() + 10, bytes.begin() + 22);
  Bytes block(bytes.begin(), bytes.begin() + 8);
  const std::uint32_t count = 20000;
  const std::size_t value_at = 8 + 2 + 12 * count + 4;
  tiff.put(block, count, 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    Bytes e = entry;
    e[8] = static_cast<std::uint8_t>(value_at);
    e[9] = static_cast<std::uint8_t>(value_at >> 8);
    e[10] = static_cast<std::uint8_t>(value_at >> 16);
    e[11] = 0;
    block.insert(block.end(), e.begin(), e.end());
  }
  block.insert(block.end(), 4, 0);  // no next directory
  block.resize(value_at + 1000, 0xab);
  expect_empty(parse(block));
}

}  // namespace
}  // namespace quillory
