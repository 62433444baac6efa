#pragma once
// The places module: where on the Earth a photo was taken, in words, found on this computer
// without the network. Uses base and ICU (the countries' names in the interface's languages).
//
// The gazetteer is the table of countries and towns the build makes from the world map's pinned
// packages (scripts/basemap/build-places.mjs: Natural Earth's countries, GeoNames' towns of a
// thousand people or more) and compiles into the program. Positions are whole units of 1e-4
// degree; country rings are in plain degrees, cut at the antimeridian.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace quillory {

inline constexpr double kGazetteerUnitsPerDegree = 1e4;

struct GazetteerPoint {
  std::int32_t longitude = 0;
  std::int32_t latitude = 0;
};

struct GazetteerCountry {
  std::uint16_t iso_numeric = 0;  // ISO 3166 numeric code; 0 for a territory without one
  std::string_view name;          // Natural Earth's English name
  std::vector<std::vector<GazetteerPoint>> rings;  // outer rings and holes alike
};

struct GazetteerCity {
  GazetteerPoint position;
  std::uint32_t population = 0;
  std::string_view country_code;  // ISO 3166 alpha-2, as GeoNames writes it
  std::string_view name;
};

// Its texts are views into the bytes it was read from, which must outlive it.
struct Gazetteer {
  std::vector<GazetteerCountry> countries;
  std::vector<GazetteerCity> cities;
};

// The table's layout is the builder's; a text naming the first thing that does not fit it.
Result<Gazetteer, std::string> gazetteer_parse(std::span<const std::uint8_t> bytes);

// The built-in table, read on first use; a table that does not read is a build defect and panics.
const Gazetteer& builtin_gazetteer();

}  // namespace quillory
