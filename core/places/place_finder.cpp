#include "core/places/place_finder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "core/places/country_names.h"

namespace quillory {
namespace {

constexpr double kEarthRadiusKm = 6371.0088;
constexpr double kPeoplePerKm2 = 2000;
constexpr double kLeastReachKm = 5;
constexpr double kReachesAway = 3;
constexpr double kKmPerDegree = kEarthRadiusKm * std::numbers::pi / 180;
// A country's waters reach 12 nautical miles beyond its coast, where photos of its shores from
// the sea are taken (and where the coarse coast of the data may have left a beach outside).
constexpr double kTerritorialWatersKm = 22.2;

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

double degrees_of(std::int32_t units) { return units / kGazetteerUnitsPerDegree; }

double distance_km(double latitude, double longitude, const GazetteerPoint& to) {
  const double lat1 = radians(latitude);
  const double lat2 = radians(degrees_of(to.latitude));
  const double half_lat = (lat2 - lat1) / 2;
  const double half_lon = radians(degrees_of(to.longitude) - longitude) / 2;
  const double a = std::sin(half_lat) * std::sin(half_lat) +
                   std::cos(lat1) * std::cos(lat2) * std::sin(half_lon) * std::sin(half_lon);
  return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

// The land a town's people fill; a position's depth in a town is measured by it, so that a point
// well inside a city belongs to the city rather than to a small neighbour whose centre is nearer.
double extent_km(const GazetteerCity& town) { return std::sqrt(town.population / (std::numbers::pi * kPeoplePerKm2)); }

// How far a town is looked for: a village still stands for the fields around it.
double reach_km(const GazetteerCity& town) { return std::max(kLeastReachKm, extent_km(town)); }

// The cell of the whole degrees a position lies in: 180 rows from the south, 360 columns from
// the antimeridian.
std::size_t cell_of(int row, int column) {
  return static_cast<std::size_t>(std::clamp(row, 0, 179)) * 360 + static_cast<std::size_t>(((column % 360) + 360) % 360);
}

int row_of(double latitude) { return static_cast<int>(std::floor(latitude)) + 90; }
int column_of(double longitude) { return static_cast<int>(std::floor(longitude)) + 180; }

bool rings_hold(const std::vector<std::vector<GazetteerPoint>>& rings, double x, double y) {
  bool inside = false;
  for (const auto& ring : rings) {
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const double xi = ring[i].longitude, yi = ring[i].latitude;
      const double xj = ring[j].longitude, yj = ring[j].latitude;
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
  }
  return inside;
}

// The distance from a point to a segment, on a flat view around the point (east by the cosine of
// its latitude); for the few kilometres to a coast.
double segment_km(double x, double y, double east_scale, const GazetteerPoint& a, const GazetteerPoint& b) {
  const auto local = [&](const GazetteerPoint& p) {
    return std::pair{(p.longitude - x) / kGazetteerUnitsPerDegree * kKmPerDegree * east_scale,
                     (p.latitude - y) / kGazetteerUnitsPerDegree * kKmPerDegree};
  };
  const auto [ax, ay] = local(a);
  const auto [bx, by] = local(b);
  const double length = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
  const double t = length == 0 ? 0 : std::clamp(-(ax * (bx - ax) + ay * (by - ay)) / length, 0.0, 1.0);
  return std::hypot(ax + t * (bx - ax), ay + t * (by - ay));
}

struct Choice {
  std::optional<std::size_t> town;
  double depth = std::numeric_limits<double>::infinity();  // distance over extent
};

// Keeps the town when the position lies within three of its reaches and deeper in its extent
// than in the choice so far's (the larger town, then the one first in the table, when equally
// deep).
template <class Eligible>
void consider(Choice& choice, const Gazetteer& gazetteer, std::size_t index, double latitude, double longitude,
              const Eligible& eligible) {
  const GazetteerCity& town = gazetteer.cities[index];
  if (!eligible(town)) return;
  const double distance = distance_km(latitude, longitude, town.position);
  if (distance > kReachesAway * reach_km(town)) return;
  const double depth = distance / extent_km(town);
  const bool better = !choice.town || depth < choice.depth ||
                      (depth == choice.depth && (town.population > gazetteer.cities[*choice.town].population ||
                                                 (town.population == gazetteer.cities[*choice.town].population &&
                                                  index < *choice.town)));
  if (better) choice = {index, depth};
}

}  // namespace

PlaceFinder::PlaceFinder(const Gazetteer& gazetteer) : gazetteer_(gazetteer), cells_(180 * 360) {
  for (const GazetteerCountry& country : gazetteer.countries) {
    Box box{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
            std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
    for (const auto& ring : country.rings) {
      for (const GazetteerPoint& p : ring) {
        box = {std::min(box.west, p.longitude), std::min(box.south, p.latitude), std::max(box.east, p.longitude),
               std::max(box.north, p.latitude)};
      }
    }
    country_boxes_.push_back(box);
    const auto code = country.iso_numeric == 0 ? std::nullopt : country_code_of_numeric(country.iso_numeric);
    Names names = code ? country_names(*code) : Names{};
    if (names.empty()) names = {std::string(country.name)};
    if (code) outlined_codes_.insert(*code);
    country_codes_.push_back(code.value_or(""));
    country_names_.push_back(std::move(names));
  }
  for (std::size_t i = 0; i < gazetteer.cities.size(); ++i) {
    const GazetteerCity& town = gazetteer.cities[i];
    if (!code_names_.contains(town.country_code)) {
      Names names = country_names(town.country_code);
      if (names.empty()) names = {std::string(town.country_code)};
      code_names_.emplace(town.country_code, std::move(names));
    }
    if (reach_km(town) > kLeastReachKm) {
      big_towns_.push_back(i);
    } else {
      cells_[cell_of(row_of(degrees_of(town.position.latitude)), column_of(degrees_of(town.position.longitude)))]
          .push_back(i);
    }
  }
  std::set<std::string_view> listed;
  const auto list = [&](const Names& names) {
    if (listed.insert(names.front()).second) name_lists_.push_back(names);
  };
  for (const Names& names : country_names_) list(names);
  for (const auto& [code, names] : code_names_) list(names);
}

std::optional<std::size_t> PlaceFinder::country_at(double latitude, double longitude) const {
  const double x = longitude * kGazetteerUnitsPerDegree;
  const double y = latitude * kGazetteerUnitsPerDegree;
  for (std::size_t i = 0; i < gazetteer_.countries.size(); ++i) {
    const Box& box = country_boxes_[i];
    if (x < box.west || x > box.east || y < box.south || y > box.north) continue;
    if (rings_hold(gazetteer_.countries[i].rings, x, y)) return i;
  }
  // Off every coast: the nearest country whose waters hold the point.
  const double east_scale = std::max(std::cos(radians(latitude)), 1e-3);
  const double margin_y = kTerritorialWatersKm / kKmPerDegree * kGazetteerUnitsPerDegree;
  const double margin_x = margin_y / east_scale;
  std::optional<std::size_t> nearest;
  double nearest_km = kTerritorialWatersKm;
  for (std::size_t i = 0; i < gazetteer_.countries.size(); ++i) {
    const Box& box = country_boxes_[i];
    if (x < box.west - margin_x || x > box.east + margin_x || y < box.south - margin_y || y > box.north + margin_y) {
      continue;
    }
    for (const auto& ring : gazetteer_.countries[i].rings) {
      for (std::size_t k = 0, j = ring.size() - 1; k < ring.size(); j = k++) {
        const double km = segment_km(x, y, east_scale, ring[j], ring[k]);
        if (km <= nearest_km) {
          nearest = i;
          nearest_km = km;
        }
      }
    }
  }
  return nearest;
}

template <class Eligible>
std::optional<std::size_t> PlaceFinder::town_at(double latitude, double longitude, const Eligible& eligible) const {
  Choice choice;
  for (const std::size_t index : big_towns_) {
    const GazetteerCity& town = gazetteer_.cities[index];
    if (std::abs(degrees_of(town.position.latitude) - latitude) * kKmPerDegree > kReachesAway * reach_km(town)) continue;
    consider(choice, gazetteer_, index, latitude, longitude, eligible);
  }
  // The other towns reach 15 km at the most: the cells that a square of that half-side touches.
  const double half_lat = kReachesAway * kLeastReachKm / kKmPerDegree;
  const double half_lon = std::min(180.0, half_lat / std::max(std::cos(radians(latitude)), 1e-3));
  const int first_column = column_of(longitude - half_lon);
  const int last_column = std::min(column_of(longitude + half_lon), first_column + 359);
  for (int row = row_of(latitude - half_lat); row <= row_of(latitude + half_lat); ++row) {
    if (row < 0 || row > 179) continue;
    for (int column = first_column; column <= last_column; ++column) {
      for (const std::size_t index : cells_[cell_of(row, column)]) {
        consider(choice, gazetteer_, index, latitude, longitude, eligible);
      }
    }
  }
  return choice.town;
}

std::optional<Place> PlaceFinder::place_at(double latitude, double longitude) const {
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 || std::abs(longitude) > 180) {
    return std::nullopt;
  }
  const auto country = country_at(latitude, longitude);
  const std::string_view code = country ? std::string_view(country_codes_[*country]) : std::string_view();
  std::optional<std::size_t> town;
  if (code.empty()) {
    town = town_at(latitude, longitude, [](const GazetteerCity&) { return true; });
  } else {
    town = town_at(latitude, longitude, [&](const GazetteerCity& t) { return t.country_code == code; });
    // A town of another country would name the wrong place; one of a territory without an outline
    // of its own (Réunion's, inside France's) is of the country the position lies in.
    if (!town) {
      town = town_at(latitude, longitude, [&](const GazetteerCity& t) { return !outlined_codes_.contains(t.country_code); });
    }
  }
  if (!country && !town) return std::nullopt;
  const Names& names = country ? country_names_[*country] : code_names_.at(gazetteer_.cities[*town].country_code);
  Place place;
  place.name = names.front();
  if (town && gazetteer_.cities[*town].name != names.front()) {
    place.name = std::string(gazetteer_.cities[*town].name) + ", " + names.front();
  }
  std::vector<std::string_view> searched(names.begin() + 1, names.end());
  // The territory's own names are searched for too: "Réunion" finds "Cilaos, France".
  if (town && country) {
    for (const std::string& name : code_names_.at(gazetteer_.cities[*town].country_code)) {
      if (name != names.front() && std::find(searched.begin(), searched.end(), name) == searched.end()) {
        searched.push_back(name);
      }
    }
  }
  place.search_text = place.name;
  for (const std::string_view name : searched) place.search_text += " " + std::string(name);
  return place;
}

const PlaceFinder& builtin_place_finder() {
  static const PlaceFinder finder(builtin_gazetteer());
  return finder;
}

}  // namespace quillory
