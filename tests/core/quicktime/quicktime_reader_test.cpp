/*
 * Builds QuickTime and MP4 boxes byte by byte and checks what the reader functions make of them.
 * The builders nest: leaf boxes pass through box() into tracks, metadata and finally a movie box.
 * Parsing tests hand over only the contents, since payload_of() cuts off the outer header, while
 * the fixture tests write whole boxes to disk to exercise the search for the movie box among
 * top-level boxes. Malformed input is made by hand or by cutting a good box, because the builders
 * themselves fill in sizes and counts that agree with their contents.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/quicktime/quicktime_info.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Box fields are big-endian, so the highest byte goes first: 600 (0x258) is written as 00 00 02
// 58.
void put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put64(Bytes& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v >> 32));
  put32(out, static_cast<std::uint32_t>(v));
}
void put_text(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The size field counts its own 8 header bytes as well as the payload, so an empty box says 8. The
// type must be exactly four bytes: it is appended as given, and any other length would shift the
// payload.
Bytes box(std::string_view type, const Bytes& payload) {
  Bytes out;
  put32(out, static_cast<std::uint32_t>(payload.size() + 8));
  put_text(out, type);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Version 0 header: the 12 zero bytes are version, flags and two 32-bit times, which puts the
// timescale at offset 12 and the duration at 16. The rest is zero up to the full 100 bytes.
Bytes mvhd_v0(std::uint32_t timescale, std::uint32_t duration) {
  Bytes p(12, 0);
  put32(p, timescale);
  put32(p, duration);
  p.resize(100, 0);
  return box("mvhd", p);
}

// Version 1 header: the first byte is the version, and the two times before the timescale are
// 64-bit, so the timescale moves to offset 20 and the duration, now 64-bit too, to 24. The wider
// fields make the payload 112 bytes rather than 100.
Bytes mvhd_v1(std::uint32_t timescale, std::uint64_t duration) {
  Bytes p = {1, 0, 0, 0};
  p.resize(20, 0);
  put32(p, timescale);
  put64(p, duration);
  p.resize(112, 0);
  return box("mvhd", p);
}

// One in 16.16 fixed point, the form of track sizes and most matrix words. The last matrix word is
// 2.30 fixed point, where one is 0x40000000.
constexpr std::uint32_t kOne = 65536;
const std::array<std::uint32_t, 9> kIdentity = {kOne, 0, 0, 0, kOne, 0, 0, 0, 0x40000000};
// 0xffff0000 is -1 in 16.16. With zeros on the diagonal, x and y trade places, so a reader has to
// swap width and height.
const std::array<std::uint32_t, 9> kQuarterTurn = {0, kOne, 0, 0xffff0000, 0, 0, 0, 0, 0x40000000};

// Version 0 track header: the matrix starts at offset 40 and fills 36 bytes, so width and height
// land at 76 and 80. Both sizes are 16.16 fixed point, not pixels, which lets a test ask for less
// than one pixel.
Bytes tkhd(std::uint32_t width_fixed, std::uint32_t height_fixed,
           const std::array<std::uint32_t, 9>& matrix = kIdentity) {
  Bytes p(40, 0);
  for (const auto word : matrix) put32(p, word);
  put32(p, width_fixed);
  put32(p, height_fixed);
  return box("tkhd", p);
}

// The four-letter handler sits at offset 8, after version, flags and one zero word. The same
// builder serves tracks (vide, soun) and metadata (mdta).
Bytes hdlr(std::string_view handler) {
  Bytes p(8, 0);
  put_text(p, handler);
  p.resize(24, 0);
  return box("hdlr", p);
}

// Only the timescale is set. The media duration stays zero, so an expected frame rate has to come
// from the sample table.
Bytes mdhd(std::uint32_t timescale) {
  Bytes p(12, 0);
  put32(p, timescale);
  p.resize(24, 0);
  return box("mdhd", p);
}

// Each entry is a run of samples and the ticks each one lasts. The entry count is taken from the
// list and so agrees with the contents; the overrun test writes its table by hand for that reason.
Bytes stts(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> entries) {
  Bytes p(4, 0);
  put32(p, static_cast<std::uint32_t>(entries.size()));
  for (const auto& [count, delta] : entries) {
    put32(p, count);
    put32(p, delta);
  }
  return box("stts", p);
}

// The track header is a sibling of mdia, while the sample table lies three levels below mdia's
// parent chain: mdia, minf, stbl. Passing both boxes in ready-made lets a test damage either one.
Bytes trak(const Bytes& tkhd_box, std::string_view handler, std::uint32_t timescale, const Bytes& stts_box) {
  return box("trak", cat({tkhd_box, box("mdia", cat({mdhd(timescale), hdlr(handler),
                                                      box("minf", box("stbl", stts_box))}))}));
}

// A plain 30 frames a second track: 600 ticks a second over 20 ticks a frame. Width and height
// must stay below 65536, or the product with kOne wraps in 32 bits.
Bytes video_trak(std::uint32_t w, std::uint32_t h) {
  return trak(tkhd(w * kOne, h * kOne), "vide", 600, stts({{300, 20}}));
}

// keys names in order, then items (key index, data type, value).
struct Item {
  // Counted from 1 in the list of names; 0 and numbers past the end belong to no key.
  std::uint32_t index;
  // The tests use 1 for UTF-8 text, 2 for UTF-16 and 21 for an integer.
  std::uint32_t type;
  std::string value;
};
// Builds the two boxes that work as a pair: keys lists the names, and ilst refers to them by
// position. An ilst entry is shaped like a box but carries the key's number where the type letters
// would be, so its header is written here instead of through box().
Bytes keys_and_items(const std::vector<std::string>& names, const std::vector<Item>& items) {
  Bytes keys(4, 0);
  put32(keys, static_cast<std::uint32_t>(names.size()));
  for (const auto& name : names) {
    put32(keys, static_cast<std::uint32_t>(name.size() + 8));
    put_text(keys, "mdta");
    put_text(keys, name);
  }
  Bytes ilst;
  for (const auto& item : items) {
    Bytes data;
    put32(data, item.type);
    // A zero locale word stands between the data type and the value, so the value starts 8 bytes
    // into the data payload.
    put32(data, 0);
    put_text(data, item.value);
    Bytes entry;
    put32(entry, static_cast<std::uint32_t>(box("data", data).size() + 8));
    put32(entry, item.index);
    const Bytes d = box("data", data);
    entry.insert(entry.end(), d.begin(), d.end());
    ilst.insert(ilst.end(), entry.begin(), entry.end());
  }
  return cat({box("keys", keys), box("ilst", ilst)});
}

// The QuickTime form starts straight with its child boxes. The ISO form below puts four bytes of
// version and flags before them, so a reader that assumes one form misreads the other by four
// bytes.
Bytes qt_meta(const Bytes& children) { return box("meta", cat({hdlr("mdta"), children})); }
Bytes iso_meta(const Bytes& children) { return box("meta", cat({Bytes(4, 0), hdlr("mdta"), children})); }

// Fits boxes with the 8-byte header that box() writes; a 64-bit size would need 16 bytes cut off.
// The input must hold at least 8 bytes.
Bytes payload_of(const Bytes& whole_box) { return Bytes(whole_box.begin() + 8, whole_box.end()); }

class QuickTimeFile : public ::testing::Test {
 protected:
  // The stream is a temporary, so the file is flushed and closed before the path is returned for
  // reading. Writing again under the same name replaces the earlier contents.
  std::filesystem::path write(const Bytes& bytes, const std::string& name = "movie.mov") {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  testing::TempDir dir_;
};

// 6300 ticks at 600 a second are 10.5 seconds, hence 10500 ms. The 2^40 case shows that the 64-bit
// duration is not cut to 32 bits, and a zero timescale gives no duration since there is nothing to
// divide by.
TEST(QuickTimeMovie, DurationFromMovieHeaderVersions) {
  EXPECT_EQ(quicktime_read_movie_info(payload_of(box("moov", mvhd_v0(600, 6300)))).duration_ms, 10500u);
  EXPECT_EQ(quicktime_read_movie_info(payload_of(box("moov", mvhd_v1(1000, 1ull << 40)))).duration_ms,
            (1ull << 40));
  EXPECT_FALSE(quicktime_read_movie_info(payload_of(box("moov", mvhd_v0(0, 6300)))).duration_ms);
  // duration x 1000 overflows 64 bits
  EXPECT_FALSE(quicktime_read_movie_info(payload_of(box("moov", mvhd_v1(1, ~0ull)))).duration_ms);
  // a later, short header sets the field again, to absent
  EXPECT_FALSE(quicktime_read_movie_info(
                   payload_of(box("moov", cat({mvhd_v0(600, 6300), box("mvhd", Bytes(10, 0))}))))
                   .duration_ms);
}

// The sound track comes first and must not supply a rate or size, and the 640x480 track comes last
// and must not replace what the first video track gave. The quarter turn makes 1920x1080 into
// 1080x1920.
TEST(QuickTimeMovie, FirstVideoTrackGivesRateAndRotatedSize) {
  const Bytes audio = trak(tkhd(0, 0), "soun", 44100, stts({{100, 1024}}));
  const Bytes rotated = trak(tkhd(1920 * kOne, 1080 * kOne, kQuarterTurn), "vide", 600, stts({{300, 20}}));
  const auto info = quicktime_read_movie_info(payload_of(box("moov", cat({audio, rotated, video_trak(640, 480)}))));
  EXPECT_EQ(info.width, 1080u);
  EXPECT_EQ(info.height, 1920u);
  ASSERT_TRUE(info.frame_rate);
  EXPECT_DOUBLE_EQ(*info.frame_rate, 30.0);
}

TEST(QuickTimeMovie, TrackUnderOnePixelIsPassedOverButSetsTheRateUntilALaterTrackDoes) {
  // kOne - 1 is just under one pixel and comes down to width 0, so no size is taken. The rate is
  // still 480 / 2 = 240.
  const Bytes tiny = trak(tkhd(kOne - 1, 100 * kOne), "vide", 480, stts({{240, 2}}));
  auto info = quicktime_read_movie_info(payload_of(box("moov", tiny)));
  EXPECT_FALSE(info.width);
  EXPECT_DOUBLE_EQ(info.frame_rate.value_or(0), 240.0);

  // A zero timescale allows no rate. This track is accepted for its size, and its absent rate
  // replaces the 240 left by the tiny one.
  const Bytes no_rate = trak(tkhd(320 * kOne, 240 * kOne), "vide", 0, stts({{10, 1}}));
  info = quicktime_read_movie_info(payload_of(box("moov", cat({tiny, no_rate}))));
  EXPECT_EQ(info.width, 320u);
  EXPECT_FALSE(info.frame_rate);
}

// The size comes from the track header and survives the bad table. The one entry that is present
// would give 30, but it is not used on its own.
TEST(QuickTimeMovie, SampleTableThatOverrunsItsBoxGivesNoRate) {
  Bytes p(4, 0);
  put32(p, 5);  // claims five entries, holds one
  put32(p, 300);
  put32(p, 20);
  const auto info = quicktime_read_movie_info(
      payload_of(box("moov", trak(tkhd(64 * kOne, 48 * kOne), "vide", 600, box("stts", p)))));
  EXPECT_EQ(info.width, 64u);
  EXPECT_FALSE(info.frame_rate);
}

// The duration read before the broken box stays: 600 ticks at 600 a second are 1000 ms.
TEST(QuickTimeMovie, MalformedChildEndsItsLevelButKeepsWhatWasRead) {
  Bytes broken;
  put32(broken, 4000);  // larger than the rest of the movie box
  put_text(broken, "trak");
  broken.resize(40, 0);
  const auto info = quicktime_read_movie_info(payload_of(box("moov", cat({mvhd_v0(600, 600), broken}))));
  EXPECT_EQ(info.duration_ms, 1000u);
  EXPECT_FALSE(info.width);
}

// Only two of the eight items survive. The others fail on the key's namespace, on a data type
// other than 1, or on an index outside 1 to 5; where key 5 comes twice, the second value replaces
// the first.
TEST(QuickTimeMeta, BothMetaFormsGiveTheSameFilteredMap) {
  const Bytes children = keys_and_items(
      {"com.apple.quicktime.capture-mode", "com.example.other", "com.apple.quicktime.make",
       "com.apple.quicktime.model", "com.apple.quicktime.software"},
      {{1, 1, "Time-lapse"}, {2, 1, "dropped namespace"}, {3, 2, "utf16 dropped"},
       {4, 21, "integer dropped"}, {5, 1, "first"}, {5, 1, "later wins"}, {0, 1, "index zero"},
       {9, 1, "past the keys"}});
  const std::map<std::string, std::string> expected = {
      {"com.apple.quicktime.capture-mode", "Time-lapse"}, {"com.apple.quicktime.software", "later wins"}};
  EXPECT_EQ(quicktime_read_meta_keys(payload_of(qt_meta(children))), expected);
  EXPECT_EQ(quicktime_read_meta_keys(payload_of(iso_meta(children))), expected);
  EXPECT_TRUE(quicktime_read_meta_keys(Bytes{0, 0, 0, 0, 1, 2}).empty());
}

// 0xff never occurs in UTF-8, and 0xc3 opens a two-byte character that never ends. In the second
// half the bad name still takes position 1; if it were left out of the list, item 2 would find no
// key.
TEST(QuickTimeMeta, InvalidUtf8ValueIsDroppedAndInvalidNameKeepsItsPosition) {
  const Bytes children = keys_and_items({std::string("com.apple.quicktime.\xff"), "com.apple.quicktime.make"},
                                        {{1, 1, "x"}, {2, 1, "\xc3"}});
  EXPECT_TRUE(quicktime_read_meta_keys(payload_of(qt_meta(children))).empty());
  const Bytes good = keys_and_items({std::string("\xff"), "com.apple.quicktime.make"}, {{2, 1, "Apple"}});
  EXPECT_EQ(quicktime_read_meta_keys(payload_of(qt_meta(good))).at("com.apple.quicktime.make"), "Apple");
}

// The movie's own metadata wins in both box orders, so the result does not depend on which is read
// last. The user data copy counts only when it stands alone.
TEST(QuickTimeMeta, MovieMetaAndUserDataMetaPrecedence) {
  const Bytes udta = box("udta", qt_meta(keys_and_items({"com.apple.quicktime.make"}, {{1, 1, "udta"}})));
  const Bytes meta = qt_meta(keys_and_items({"com.apple.quicktime.make"}, {{1, 1, "moov"}}));
  EXPECT_EQ(quicktime_read_movie_info(payload_of(box("moov", cat({udta, meta})))).metadata.at(
                "com.apple.quicktime.make"),
            "moov");
  EXPECT_EQ(quicktime_read_movie_info(payload_of(box("moov", cat({meta, udta})))).metadata.at(
                "com.apple.quicktime.make"),
            "moov");
  EXPECT_EQ(quicktime_read_movie_info(payload_of(box("moov", udta))).metadata.at("com.apple.quicktime.make"),
            "udta");
}

TEST(QuickTimeMovie, UserDataPositionAsAndroidPhonesWriteIt) {
  // The text is preceded by a 16-bit length and a 16-bit language code. The length is passed apart
  // from the text so that a test can make the two disagree; the good case has 18 characters and
  // says 18.
  const auto xyz = [](std::string_view text, std::uint16_t length) {
    Bytes p = {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0x15, 0xC7};
    p.insert(p.end(), text.begin(), text.end());
    return box("\xA9xyz", p);
  };
  const auto read = [](const Bytes& udta_children) {
    return quicktime_read_movie_info(payload_of(box("moov", box("udta", udta_children)))).user_data_location;
  };
  EXPECT_EQ(read(xyz("+48.8584+002.2945/", 18)), "+48.8584+002.2945/");
  EXPECT_FALSE(read(xyz("+48.8584+002.2945/", 40))) << "a length past the box";
  EXPECT_FALSE(read(xyz("", 0)));
  EXPECT_FALSE(read(box("\xA9xyz", Bytes{0})));
}

TEST(QuickTimeMovie, ThreeGppLocationBoxInTheSameForm) {
  // Sydney as ffmpeg writes it: longitude first, then latitude and altitude, in 16.16 fixed point.
  const Bytes sydney = {0x00, 0x97, 0x35, 0x94, 0xFF, 0xDE, 0x21, 0x97, 0, 0x0C, 0x80, 0, 'e', 'a', 'r', 't', 'h', 0, 0};
  const Bytes zero = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'e', 'a', 'r', 't', 'h', 0, 0};
  // The name lies between the language code and the role byte and has no length field, so the
  // position can be found only by reading the name to its end. The zero bytes after "earth" end
  // that text and an empty note.
  const auto loci = [&](const Bytes& name, const Bytes& position) {
    Bytes p = {0, 0, 0, 0, 0x15, 0xC7};
    p.insert(p.end(), name.begin(), name.end());
    p.push_back(0);  // role
    p.insert(p.end(), position.begin(), position.end());
    return box("loci", p);
  };
  const auto read = [](const Bytes& udta_children) {
    const QuickTimeInfo info = quicktime_read_movie_info(payload_of(box("moov", box("udta", udta_children))));
    // Joins the position and the named flag into one string, so each comparison below checks both.
    return info.user_data_location ? std::optional(*info.user_data_location + (info.user_data_location_named ? " named" : ""))
                                   : std::nullopt;
  };
  EXPECT_EQ(read(loci({0}, sydney)), "-33.868790+151.209290+12.500/");
  EXPECT_EQ(read(loci({'H', 'o', 'm', 'e', 0}, sydney)), "-33.868790+151.209290+12.500/ named");
  // FE FF marks a UTF-16 name, which ends with two zero bytes. The letter H is itself 00 48, so
  // stopping at the first zero byte would read the position from the wrong place.
  EXPECT_EQ(read(loci({0xFE, 0xFF, 0, 'H', 0, 0}, sydney)), "-33.868790+151.209290+12.500/ named");
  EXPECT_EQ(read(loci({0}, zero)), "+0.000000+0.000000+0.000/");
  EXPECT_EQ(read(loci({'H', 'o', 'm', 'e', 0}, zero)), "+0.000000+0.000000+0.000/ named");
  EXPECT_FALSE(read(box("loci", Bytes{0, 0, 0, 0, 0x15, 0xC7, 'H', 'o'}))) << "a name without its end";
}

// The intent is set by the key being there at all: the value "0" still gives true.
TEST(QuickTimeHintsTest, CopiesRateModeAndIntentPresence) {
  QuickTimeInfo info;
  info.frame_rate = 59.94;
  info.metadata = {{"com.apple.quicktime.capture-mode", "Slow-mo"},
                   {"com.apple.quicktime.full-frame-rate-playback-intent", "0"}};
  const auto hints = quicktime_capture_hints(info);
  EXPECT_EQ(hints.frame_rate, 59.94);
  EXPECT_EQ(hints.capture_mode, "Slow-mo");
  EXPECT_TRUE(hints.full_frame_rate_playback_intent);
  EXPECT_FALSE(quicktime_capture_hints(QuickTimeInfo{}).full_frame_rate_playback_intent);
}

TEST_F(QuickTimeFile, MovieFirstOrAfterHugeMediaDataFound) {
  const Bytes moov = box("moov", cat({mvhd_v0(600, 6300), video_trak(1280, 720)}));
  auto info = quicktime_read_file(write(moov));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->duration_ms, 10500u);
  EXPECT_EQ(info->width, 1280u);

  // ftyp, then a 5 GiB mdat with a 64-bit size (a sparse file), then the movie box.
  const std::uint64_t mdat_size = 5ull << 30;
  Bytes head = box("ftyp", cat({Bytes{'i', 's', 'o', 'm', 0, 0, 0, 1}}));
  // A size of 1 says that the real size follows the type as 64 bits, making this header 16 bytes
  // long.
  put32(head, 1);
  put_text(head, "mdat");
  put64(head, mdat_size);
  const auto path = write(head, "big.mp4");
  // The size counts from the start of the mdat box, and its 16 header bytes are already in head.
  // With 16 bytes of ftyp before it, the movie box belongs at 16 + mdat_size.
  const auto moov_at = static_cast<off_t>(head.size() - 16 + mdat_size);
  {
    // Opening for both reading and writing keeps the header already in the file. Seeking past the
    // end leaves a hole instead of 5 GiB of data, and the block closes the stream before the file
    // is read.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(moov_at);
    out.write(reinterpret_cast<const char*>(moov.data()), static_cast<std::streamsize>(moov.size()));
  }
  info = quicktime_read_file(path);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->height, 720u);
}

TEST_F(QuickTimeFile, OtherFilesAndBrokenTopLevelGiveNothing) {
  EXPECT_FALSE(quicktime_read_file(dir_ / "missing.mov"));
  EXPECT_FALSE(quicktime_read_file(write({0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0})));
  EXPECT_FALSE(quicktime_read_file(write(Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'})));
  EXPECT_FALSE(quicktime_read_file(write({})));
  // a top-level size below the header, a zero size on another box, a movie box cut short
  EXPECT_FALSE(quicktime_read_file(write(cat({Bytes{0, 0, 0, 4, 'f', 't', 'y', 'p'}}))));
  EXPECT_FALSE(quicktime_read_file(write(cat({box("ftyp", Bytes(8, 0)), Bytes{0, 0, 0, 0, 'm', 'd', 'a', 't'}}))));
  // One byte short, so the movie box claims more than the file holds.
  Bytes cut = box("moov", mvhd_v0(600, 600));
  cut.resize(cut.size() - 1);
  EXPECT_FALSE(quicktime_read_file(write(cut)));
  // no movie box at all
  EXPECT_FALSE(quicktime_read_file(write(box("ftyp", Bytes(8, 0)))));
}

// Size 0 means that the box reaches to the end of the file. Here that is allowed for the movie
// box, though the same size on mdat above gives nothing.
TEST_F(QuickTimeFile, MovieBoxOfSizeZeroRunsToTheEndOfTheFile) {
  Bytes file = box("ftyp", Bytes(8, 0));
  put32(file, 0);
  put_text(file, "moov");
  const Bytes children = cat({mvhd_v0(1000, 2500)});
  file.insert(file.end(), children.begin(), children.end());
  const auto info = quicktime_read_file(write(file));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->duration_ms, 2500u);
}

TEST_F(QuickTimeFile, MovieBoxCapIsSixtyFourMebibytes) {
  constexpr std::size_t kCap = 64u * 1024 * 1024;
  for (const std::size_t payload : {kCap, kCap + 1}) {
    Bytes moov = box("moov", mvhd_v0(600, 6300));
    // Takes off the mvhd box and the 8 header bytes of the free box, so the movie payload comes to
    // exactly the wanted length. The cap counts the payload without the movie box's own header,
    // and a payload equal to it is still read.
    const std::size_t filler = payload - (moov.size() - 8) - 8;
    const Bytes free_box = box("free", Bytes(filler, 0));
    moov = box("moov", cat({mvhd_v0(600, 6300), free_box}));
    ASSERT_EQ(moov.size() - 8, payload);
    const auto info = quillory::quicktime_read_file(write(moov));
    EXPECT_EQ(info.has_value(), payload == kCap) << payload;
  }
}

// After 1023 empty boxes the movie box is the 1024th header and is found; after 1024 it is the
// 1025th and is not.
TEST_F(QuickTimeFile, AtMostOneThousandAndTwentyFourTopLevelHeadersAreRead) {
  for (const int skips : {1023, 1024}) {
    Bytes file;
    for (int i = 0; i < skips; ++i) {
      const Bytes skip = box("free", {});
      file.insert(file.end(), skip.begin(), skip.end());
    }
    const Bytes moov = box("moov", mvhd_v0(600, 600));
    file.insert(file.end(), moov.begin(), moov.end());
    EXPECT_EQ(quicktime_read_file(write(file)).has_value(), skips == 1023) << skips;
  }
}

}  // namespace
}  // namespace quillory
