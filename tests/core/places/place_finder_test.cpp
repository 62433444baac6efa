// The places that the built-in gazetteer gives positions: towns by their reach, countries by
// their rings (across the antimeridian and at the pole too) and their waters, names in the
// interface's languages, and nothing for the open sea or a position off the Earth.
#include "core/places/place_finder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

namespace quillory {
namespace {

std::string name_at(double latitude, double longitude) {
  const auto place = builtin_place_finder().place_at(latitude, longitude);
  return place ? place->name : "none";
}

TEST(PlaceFinder, APositionBelongsToTheTownWhoseReachItLiesDeepestInAndToTheCountryItLiesIn) {
  const struct {
    double latitude, longitude;
    std::string_view place;
    std::string_view why;
  } cases[] = {
      {52.45961, 13.32184, "Berlin, Germany", "in Berlin's south, nearer Teltow's centre than Berlin's"},
      {52.4017, 13.2706, "Teltow, Germany", "in Teltow, out of Berlin"},
      {43.78559, 11.23462, "Florence, Italy", "a city centre"},
      {59.84083, 30.51000, "Saint Petersburg, Russia", "15 km out of the centre, 4 km from a village"},
      {42.32, -82.95, "Windsor, Canada", "across the river from Detroit, whose reach is deeper"},
      {31.77, -106.44, "El Paso, United States", "across the border from Juárez, whose reach is deeper"},
      {-21.13320, 55.47678, "Cilaos, France", "Réunion: France to Natural Earth, a code of its own to GeoNames"},
      {-33.45347, 25.76465, "South Africa", "a national park far from every town"},
      {-34.02136, 23.89937, "South Africa", "a beach outside the coarse coast, in the country's waters"},
      {1.29, 103.85, "Singapore", "a city of the country's name"},
      {66.0, -172.0, "Russia", "Chukotka, east of the antimeridian"},
      {67.5, 179.5, "Russia", "Chukotka, west of it"},
      {-16.85, -179.95, "Fiji", "Taveuni, across it from the rest of Fiji"},
      {-89.5, 45.0, "Antarctica", "by the south pole"},
      {31.8800, -112.8155, "United States", "Lukeville: no town of its own near, and Sonoyta is Mexico's"},
      {31.7619, -106.4850, "El Paso, United States", "downtown El Paso, on the border's right side"},
      {48.985, -123.07, "Point Roberts, United States", "cut off from the rest of its country by Canada"},
      {36.1408, -5.3536, "Gibraltar", "a territory of its own beside Spain"},
      {41.2203, -96.0717, "Omaha, United States", "well inside Omaha, nearer Ralston's centre than Omaha's"},
      {41.2053, -96.0422, "Ralston, United States", "in Ralston itself"},
      {51.1789, -1.8262, "Amesbury, United Kingdom", "Stonehenge: the town beside it, not the camp nearer"},
      {41.9742, -87.9073, "Chicago, United States", "O'Hare, inside Chicago, beside Rosemont"},
      {30.0, -40.0, "none", "the open Atlantic"},
      {90.0, 0.0, "none", "the north pole, at sea"},
  };
  for (const auto& c : cases) EXPECT_EQ(name_at(c.latitude, c.longitude), c.place) << c.why;
}

TEST(PlaceFinder, ThePlaceIsSearchedForByTheCountrysNameInEveryLanguageOfTheInterface) {
  const auto berlin = builtin_place_finder().place_at(52.52, 13.40);
  ASSERT_TRUE(berlin);
  EXPECT_EQ(berlin->search_text, "Berlin, Germany Deutschland Allemagne Germania Németország Германия ドイツ 德国");
  // A territory filed under a code of its own is searched for by its own names too.
  const auto cilaos = builtin_place_finder().place_at(-21.13320, 55.47678);
  ASSERT_TRUE(cilaos);
  EXPECT_EQ(cilaos->search_text,
            "Cilaos, France Frankreich Francia Franciaország Франция フランス 法国 Réunion La Réunion Riunione Реюньон "
            "レユニオン 留尼汪");
  // Names alike in several languages come once.
  const auto monaco = builtin_place_finder().place_at(43.7333, 7.4167);
  ASSERT_TRUE(monaco);
  EXPECT_EQ(monaco->search_text, "Monaco Монако モナコ 摩纳哥");
}

TEST(PlaceFinder, APositionOffTheEarthHasNoPlace) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double positions[][2] = {{90.5, 13.4}, {-91, 13.4}, {52.5, 180.5}, {52.5, -200}, {nan, 13.4}, {52.5, inf}, {-inf, 0}};
  for (const auto& [latitude, longitude] : positions) {
    EXPECT_EQ(name_at(latitude, longitude), "none") << latitude << ", " << longitude;
  }
}

TEST(Gazetteer, TheBuiltTableReadsWholeAndACutOrForeignOneDoesNot) {
  std::ifstream in(QUILLORY_BUILD_DIR "/places/places.bin", std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  const auto table = gazetteer_parse(bytes);
  ASSERT_TRUE(table) << table.error();
  EXPECT_GT(table->countries.size(), 200u);
  EXPECT_GT(table->cities.size(), 100'000u);
  EXPECT_FALSE(gazetteer_parse(std::span(bytes).first(bytes.size() - 1)));
  std::vector<std::uint8_t> foreign = bytes;
  foreign[0] = 'X';
  EXPECT_EQ(gazetteer_parse(foreign).error(), "not a places table");
}

}  // namespace
}  // namespace quillory
