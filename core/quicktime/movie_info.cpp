// Reading the movie box: the movie header's duration, the first usable video track's frame rate
// and display size, and the QuickTime metadata.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/path_text.h"
#include "core/quicktime/box_walk.h"
#include "core/quicktime/quicktime_info.h"
#include "core/quicktime/sample_codecs.h"

namespace quillory {

namespace {

using quicktime::Box;
using quicktime::first_child;
using quicktime::for_each_child;

// Track header sizes are in this form, so a value below it is less than one whole pixel.
constexpr std::uint32_t kFixedOne = 65536;  // 1.0 in 16.16 fixed point

// The duration in milliseconds, rounded down. A duration of 90000 at a timescale of 600 units per
// second gives 90000 * 1000 / 600 = 150000 ms.
std::optional<std::uint64_t> movie_duration_ms(const ByteWindow& mvhd) {
  const auto version = mvhd.u8(0);
  if (!version) return std::nullopt;
  std::optional<std::uint32_t> timescale;
  std::optional<std::uint64_t> duration;
  if (*version == 1) {
    // Version 1 has 64-bit creation and modification times after the version and flags, so the
    // timescale is at 4 + 8 + 8 = 20 and the 64-bit duration ends at byte 32.
    if (mvhd.size() < 32) return std::nullopt;
    timescale = mvhd.u32(20);
    duration = mvhd.u64(24);
  } else {
    // With 32-bit times the timescale moves up to 4 + 4 + 4 = 12, and the 32-bit duration ends at
    // byte 20.
    if (mvhd.size() < 20) return std::nullopt;
    timescale = mvhd.u32(12);
    duration = mvhd.u32(16);
  }
  if (!timescale || !duration || *timescale == 0) return std::nullopt;
  std::uint64_t scaled = 0;
  // Multiplying before dividing keeps the fraction of a second; a duration too large for that
  // gives no value instead of a wrapped one.
  if (__builtin_mul_overflow(*duration, std::uint64_t{1000}, &scaled)) return std::nullopt;
  return scaled / *timescale;
}

// Seconds from 1904-01-01 (the movie epoch) to 1970-01-01.
constexpr std::uint64_t kMovieEpochToUnix = 2'082'844'800;

// The creation time of the movie header; 0 (and anything before 1970) means it was never set.
std::optional<std::int64_t> movie_created_ms(const ByteWindow& mvhd) {
  const auto version = mvhd.u8(0);
  if (!version) return std::nullopt;
  // Both layouts have the creation time right after the version and flags; only its width differs.
  const std::optional<std::uint64_t> seconds =
      *version == 1 ? mvhd.u64(4) : (mvhd.u32(4) ? std::optional<std::uint64_t>(*mvhd.u32(4)) : std::nullopt);
  // The first comparison must come before the subtraction, which would wrap for an earlier
  // unsigned time. The upper bound also keeps the multiplication by 1000 well inside a signed
  // 64-bit value.
  if (!seconds || *seconds <= kMovieEpochToUnix || *seconds - kMovieEpochToUnix > 253'402'300'799) return std::nullopt;
  return static_cast<std::int64_t>(*seconds - kMovieEpochToUnix) * 1000;
}

// The units per second of this track's own clock, which sample durations are counted in; it may
// differ from the movie header's. The offsets shift with the version as they do there, and zero is
// refused.
std::optional<std::uint32_t> media_timescale(const ByteWindow& mdia) {
  const auto mdhd = first_child(mdia, "mdhd");
  if (!mdhd) return std::nullopt;
  const auto version = mdhd->u8(0);
  if (!version) return std::nullopt;
  std::optional<std::uint32_t> timescale;
  if (*version == 1) {
    if (mdhd->size() < 24) return std::nullopt;
    timescale = mdhd->u32(20);
  } else {
    if (mdhd->size() < 16) return std::nullopt;
    timescale = mdhd->u32(12);
  }
  if (!timescale || *timescale == 0) return std::nullopt;
  return timescale;
}

// Each missing box on the way down gives an absent result, so callers test only once.
std::optional<ByteWindow> sample_time_table(const ByteWindow& mdia) {
  const auto minf = first_child(mdia, "minf");
  if (!minf) return std::nullopt;
  const auto stbl = first_child(*minf, "stbl");
  if (!stbl) return std::nullopt;
  return first_child(*stbl, "stts");
}

// The average rate over the whole track: samples divided by their total time. With a timescale of
// 30000 and one entry of 300 samples lasting 1001 units each, it is 30000 * 300 / 300300, about
// 29.97.
std::optional<double> track_frame_rate(const ByteWindow& mdia) {
  const auto timescale = media_timescale(mdia);
  const auto stts = sample_time_table(mdia);
  if (!timescale || !stts || stts->size() < 8) return std::nullopt;
  // The entry count follows the version and flags; the size check above makes this read valid.
  const std::uint32_t count = *stts->u32(4);
  const auto table_bytes = checked_mul(count, 8);
  // The whole table must lie inside the box before the loop starts, since the loop reads its
  // entries without testing them. A count larger than the box can hold gives no rate.
  if (!table_bytes || !stts->contains(8, *table_bytes)) return std::nullopt;
  std::uint64_t samples = 0;
  std::uint64_t duration = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = 8 + std::size_t{i} * 8;
    const std::uint64_t sample_count = *stts->u32(at);
    const std::uint64_t delta = *stts->u32(at + 4);
    // The sums come from file data, so an overflow gives up the rate instead of carrying on with a
    // wrapped total.
    if (__builtin_add_overflow(samples, sample_count, &samples)) return std::nullopt;
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(sample_count, delta, &product)) return std::nullopt;
    if (__builtin_add_overflow(duration, product, &duration)) return std::nullopt;
  }
  // An empty table or all-zero sample durations would otherwise give a zero rate or a division by
  // zero.
  if (samples == 0 || duration == 0) return std::nullopt;
  return static_cast<double>(*timescale) * static_cast<double>(samples) /
         static_cast<double>(duration);
}

struct Dimensions {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The display size in whole pixels, after a quarter turn in the track's matrix. Width and height
// follow the nine 32-bit matrix values, at matrix + 36 and matrix + 40, so the minimum sizes of 84
// and 96 cover every read below.
std::optional<Dimensions> track_dimensions(const ByteWindow& trak) {
  const auto tkhd = first_child(trak, "tkhd");
  if (!tkhd) return std::nullopt;
  const auto version = tkhd->u8(0);
  if (!version) return std::nullopt;
  std::size_t matrix = 0;
  if (*version == 1) {
    if (tkhd->size() < 96) return std::nullopt;
    matrix = 52;
  } else {
    if (tkhd->size() < 84) return std::nullopt;
    matrix = 40;
  }
  const std::uint32_t width = *tkhd->u32(matrix + 36);
  const std::uint32_t height = *tkhd->u32(matrix + 40);
  if (width < kFixedOne || height < kFixedOne) return std::nullopt;
  // Drops the fraction: 0x07800000 becomes 1920. The check above ensures that neither side becomes
  // 0.
  Dimensions dims{width >> 16, height >> 16};
  // A turn by 90 or 270 degrees has zeros on the matrix diagonal and non-zero values beside it, so
  // a stored 1920 x 1080 is shown as 1080 x 1920. A half turn keeps its diagonal and needs no
  // swap.
  const bool quarter_turn = *tkhd->u32(matrix) == 0 && *tkhd->u32(matrix + 16) == 0 &&
                            *tkhd->u32(matrix + 4) != 0 && *tkhd->u32(matrix + 12) != 0;
  if (quarter_turn) std::swap(dims.width, dims.height);
  return dims;
}

// The four-character handler type is at offset 8, so a box shorter than 12 bytes cannot hold it.
bool is_track_of(const ByteWindow& mdia, std::string_view handler) {
  const auto hdlr = first_child(mdia, "hdlr");
  return hdlr && hdlr->size() >= 12 && hdlr->matches(8, handler);
}

bool is_video_track(const ByteWindow& mdia) { return is_track_of(mdia, "vide"); }

std::optional<std::string> track_codec(const ByteWindow& mdia) {
  const auto minf = first_child(mdia, "minf");
  const auto stbl = minf ? first_child(*minf, "stbl") : std::nullopt;
  const auto stsd = stbl ? first_child(*stbl, "stsd") : std::nullopt;
  return stsd ? quicktime_sample_codec(*stsd) : std::nullopt;
}

// Filled across all the tracks of one movie; each slot keeps the first codec that could be read
// for its kind.
struct TrackCodecs {
  std::optional<std::string> video;
  std::optional<std::string> sound;
};

void note_track_codec(const ByteWindow& trak, TrackCodecs& codecs) {
  const auto mdia = first_child(trak, "mdia");
  if (!mdia) return;
  // A track whose codec cannot be read leaves the slot empty, so a later track of the same kind
  // may still fill it.
  if (!codecs.video && is_video_track(*mdia)) codecs.video = track_codec(*mdia);
  if (!codecs.sound && is_track_of(*mdia, "soun")) codecs.sound = track_codec(*mdia);
}

// Examines one track; true when it gave the display size, which ends the search for tracks.
bool examine_track(const ByteWindow& trak, QuickTimeInfo& info) {
  const auto mdia = first_child(trak, "mdia");
  if (!mdia || !is_video_track(*mdia)) return false;
  // Set before the size is known: a video track without a usable size leaves its rate here, and
  // the next video track examined replaces it.
  info.frame_rate = track_frame_rate(*mdia);
  const auto dims = track_dimensions(trak);
  if (!dims) return false;
  info.width = dims->width;
  info.height = dims->height;
  return true;
}

// "©xyz": a 16-bit text length, a 16-bit language code, then the text.
std::optional<std::string> user_data_location(const ByteWindow& udta) {
  // The type's first byte is the single byte A9, not the two-byte UTF-8 form of the sign.
  const auto item = first_child(udta, "\xA9xyz");
  if (!item || item->size() < 4) return std::nullopt;
  const std::uint16_t length = *item->u16(0);
  // A length that runs past the box gives no text, so the copy below stays within the payload.
  const auto text = item->sub(4, length);
  if (!text || length == 0) return std::nullopt;
  std::string value(reinterpret_cast<const char*>(text->bytes().data()), text->size());
  if (!utf8_valid(value)) return std::nullopt;
  return value;
}

// The 3GPP location box: version and flags, a language, a name ending in a zero byte (in two
// when it is UTF-16 behind a byte-order mark), a role byte, then longitude, latitude and altitude
// in signed 16.16 fixed point. Given in the ISO 6709 form of "©xyz", and whether it names its
// place.
struct LocationBox {
  std::string iso6709;
  bool named = false;
};

std::optional<LocationBox> location_box(const ByteWindow& udta) {
  const auto loci = first_child(udta, "loci");
  if (!loci) return std::nullopt;
  // Skips four bytes of version and flags and two of language, to the start of the name.
  std::size_t at = 6;
  const bool utf16 = loci->matches(at, "\xFE\xFF");
  bool named = false;
  // Steps over the name one unit at a time, two bytes each for UTF-16. A unit other than the
  // terminator marks the place as named; a name that never ends makes the box unreadable.
  for (at += utf16 ? 2 : 0;;) {
    std::optional<std::uint16_t> unit = loci->u8(at);
    if (utf16) unit = loci->u16(at);
    if (!unit) return std::nullopt;
    at += utf16 ? 2 : 1;
    if (*unit == 0) break;
    named = true;
  }
  // The extra 1 skips the role byte after the name's terminator.
  const auto longitude = loci->u32(at + 1);
  const auto latitude = loci->u32(at + 5);
  const auto altitude = loci->u32(at + 9);
  if (!longitude || !latitude || !altitude) return std::nullopt;
  // The cast brings back the sign: 0xFFFF8000 is -32768, which gives -0.5.
  const auto fixed = [](std::uint32_t value) { return static_cast<std::int32_t>(value) / 65536.0; };
  char text[80];
  // Latitude is written first although the box stores longitude first. Each value lies within
  // 32768 either way, so the text always fits the buffer.
  std::snprintf(text, sizeof text, "%+.6f%+.6f%+.3f/", fixed(*latitude), fixed(*longitude), fixed(*altitude));
  return LocationBox{text, named};
}

}  // namespace

QuickTimeInfo quicktime_read_movie_info(std::span<const std::uint8_t> moov_payload) {
  QuickTimeInfo info;
  bool have_dimensions = false;
  TrackCodecs codecs;
  for_each_child(ByteWindow(moov_payload), [&](const Box& box) {
    if (box.type == "mvhd") {
      info.duration_ms = movie_duration_ms(box.payload);
      info.created_ms = movie_created_ms(box.payload);
    } else if (box.type == "meta") {
      info.metadata = quicktime_read_meta_keys(box.payload.bytes());
    } else if (box.type == "udta") {
      // The text item wins over the location box within one user data box, and a position already
      // found is not replaced by a later one.
      if (!info.user_data_location) info.user_data_location = user_data_location(box.payload);
      if (!info.user_data_location) {
        if (auto located = location_box(box.payload)) {
          info.user_data_location = std::move(located->iso6709);
          info.user_data_location_named = located->named;
        }
      }
      // Metadata inside the user data is only a fallback; a metadata box directly in the movie box
      // overwrites it, whichever comes first.
      if (info.metadata.empty()) {
        if (const auto meta = first_child(box.payload, "meta")) {
          info.metadata = quicktime_read_meta_keys(meta->bytes());
        }
      }
    } else if (box.type == "trak") {
      if (!have_dimensions) have_dimensions = examine_track(box.payload, info);
      // Runs for every track, even once the size is known, because the sound track may come after
      // the video track.
      note_track_codec(box.payload, codecs);
    }
    return true;
  });
  // Video comes first whatever the order of the tracks.
  if (codecs.video && codecs.sound) info.codecs = *codecs.video + ", " + *codecs.sound;
  else if (codecs.video || codecs.sound) info.codecs = codecs.video ? *codecs.video : *codecs.sound;
  return info;
}

QuickTimeHints quicktime_capture_hints(const QuickTimeInfo& info) {
  QuickTimeHints hints;
  hints.frame_rate = info.frame_rate;
  // A missing key leaves the mode absent, which stays distinct from an empty value.
  if (const auto it = info.metadata.find("com.apple.quicktime.capture-mode");
      it != info.metadata.end()) {
    hints.capture_mode = it->second;
  }
  hints.full_frame_rate_playback_intent =
      info.metadata.contains("com.apple.quicktime.full-frame-rate-playback-intent");
  return hints;
}

}  // namespace quillory
