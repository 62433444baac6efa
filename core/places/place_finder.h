#pragma once
// The place of a position: the town it belongs to and the country or territory it lies in.
//
// The town: each town fills its extent, a circle whose area holds its people at 2000 to the km²;
// a position belongs to the town in whose extent it lies deepest (its distance over the extent
// the least), among those it lies within three reaches of, a reach being the extent but never
// less than 5 km: a big city takes its suburbs and the points well inside it, a village the
// fields around it, and a position far from every town has none. Towns of the country the
// position lies in come first; where none of its own is near, only a town of a territory that has
// no outline of its own stands (one whose towns GeoNames files under a code of their own, as
// Réunion's inside France), never one of another country: the country alone is the place. The
// country: the Natural Earth country whose rings hold the position, or else, off its coasts, the
// town's. A territory's own names are searched for with the place.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/places/gazetteer.h"

namespace quillory {

struct Place {
  std::string name;         // "Berlin, Germany": the asset's place, shown and listed
  std::string search_text;  // the name and the country's names in the interface's languages
  bool operator==(const Place&) const = default;
};

class PlaceFinder {
 public:
  // Keeps a reference to the gazetteer, which must outlive it.
  explicit PlaceFinder(const Gazetteer& gazetteer);

  // None for a position that is no point of the Earth (not finite, latitude past ±90 or longitude
  // past ±180) or that lies in no country and near no town.
  std::optional<Place> place_at(double latitude, double longitude) const;

  // The names of every country and territory a place may be of, each English first (the name
  // the place is given), then the interface's other languages.
  const std::vector<std::vector<std::string>>& country_name_lists() const { return name_lists_; }

 private:
  struct Box {
    std::int32_t west, south, east, north;
  };
  // A country's names: English first, then the interface's other languages.
  using Names = std::vector<std::string>;

  std::optional<std::size_t> country_at(double latitude, double longitude) const;
  // The town of the eligible ones that the position belongs to.
  template <class Eligible>
  std::optional<std::size_t> town_at(double latitude, double longitude, const Eligible& eligible) const;

  const Gazetteer& gazetteer_;
  std::vector<Box> country_boxes_;
  std::vector<std::string> country_codes_;  // per country of the gazetteer, "" without one
  std::set<std::string, std::less<>> outlined_codes_;  // the codes of countries with outlines
  std::vector<Names> country_names_;        // per country of the gazetteer
  std::unordered_map<std::string_view, Names> code_names_;  // the towns' countries, by code
  std::vector<Names> name_lists_;  // the countries' and the towns' countries', each once
  std::vector<std::size_t> big_towns_;           // towns whose reach passes the least
  std::vector<std::vector<std::size_t>> cells_;  // the other towns, by the whole degrees they lie in
};

// The finder over the built-in gazetteer, made on first use.
const PlaceFinder& builtin_place_finder();

}  // namespace quillory
