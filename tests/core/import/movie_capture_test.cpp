#include "core/import/movie_capture.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(MovieCapture, CreationDatesCountOnlyWithTheirOffset) {
  constexpr std::int64_t k2023_09_22_16_34_05 = 1'695'400'445'000;
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"2023-09-22T18:34:05+0200", k2023_09_22_16_34_05},
      {"2023-09-22T18:34:05+02:00", k2023_09_22_16_34_05},
      {"2023-09-22T11:04:05-05:30", k2023_09_22_16_34_05},
      {"2023-09-22T16:34:05.250Z", k2023_09_22_16_34_05},
      {"2023-09-22T16:34:05", std::nullopt},
      {"2023-13-22T16:34:05Z", std::nullopt},
      {"2023-09-22T16:34:05+2", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(iso8601_utc_ms(text), expected) << text;
  // As ffmpeg gives an AVI camera's date: its wall-clock time, placed by the importer's offset.
  EXPECT_EQ(iso8601_utc_ms("2023-09-22 18:34:05", 120), k2023_09_22_16_34_05);
  EXPECT_EQ(iso8601_utc_ms("2023-09-22T16:34:05Z", 120), k2023_09_22_16_34_05);
}

TEST(MovieCapture, TheCameraDateWinsOverTheHeaderAndThePlaceIsReadFromIso6709) {
  QuickTimeInfo movie;
  movie.created_ms = 1'000'000'000'000;
  EXPECT_EQ(movie_capture(movie).capture_ms, 1'000'000'000'000);
  movie.metadata["com.apple.quicktime.creationdate"] = "2023-09-22T18:34:05+0200";
  movie.metadata["com.apple.quicktime.location.ISO6709"] = "+52.4597+013.3220+035.000/";
  const MovieCapture capture = movie_capture(movie);
  EXPECT_EQ(capture.capture_ms, 1'695'400'445'000);
  EXPECT_DOUBLE_EQ(*capture.latitude, 52.4597);
  EXPECT_DOUBLE_EQ(*capture.longitude, 13.322);
  movie.metadata["com.apple.quicktime.location.ISO6709"] = "+95.0+013.3/";
  EXPECT_FALSE(movie_capture(movie).latitude);
}

// Exactly 0, 0 that marks nothing else is a camera's placeholder; a height or a name makes it a
// place.
TEST(MovieCapture, AZeroPositionThatMarksNothingElseIsNone) {
  struct Case {
    const char* text;
    bool named;  // from a 3GPP location box with a name
    bool kept;
  };
  const Case cases[] = {
      {"+00.0000+000.0000/", false, false},
      {"+0.000000+0.000000+0.000/", false, false},  // a 3GPP location box without a name
      {"+00.0000+000.0000+000.000/", false, false},
      {"-00.0000-000.0000/", false, false},
      {"+00.0000+000.0000+012.500/", false, true},
      {"+00.0001+000.0000/", false, true},
      {"+0.000000+0.000000+0.000/", true, true},
  };
  for (const auto& [text, named, kept] : cases) {
    QuickTimeInfo movie;
    movie.user_data_location = text;
    movie.user_data_location_named = named;
    const MovieCapture capture = movie_capture(movie);
    EXPECT_EQ(capture.latitude.has_value(), kept) << text << (named ? " named" : "");
    EXPECT_EQ(capture.longitude.has_value(), kept) << text << (named ? " named" : "");
  }
  // The name belongs to the box, not to the location key that stands in its place.
  QuickTimeInfo keyed;
  keyed.metadata["com.apple.quicktime.location.ISO6709"] = "+00.0000+000.0000/";
  keyed.user_data_location = "+0.000000+0.000000+0.000/";
  keyed.user_data_location_named = true;
  EXPECT_FALSE(movie_capture(keyed).latitude);
}

TEST(MovieCapture, TheUserDataPositionServesWhenNoLocationKeyIsThere) {
  QuickTimeInfo movie;
  movie.user_data_location = "-33.8688+151.2093/";
  MovieCapture capture = movie_capture(movie);
  EXPECT_DOUBLE_EQ(*capture.latitude, -33.8688);
  EXPECT_DOUBLE_EQ(*capture.longitude, 151.2093);
  movie.metadata["com.apple.quicktime.location.ISO6709"] = "+52.4597+013.3220+035.000/";
  capture = movie_capture(movie);
  EXPECT_DOUBLE_EQ(*capture.latitude, 52.4597);
  EXPECT_DOUBLE_EQ(*capture.longitude, 13.322);
}

}  // namespace
}  // namespace quillory
