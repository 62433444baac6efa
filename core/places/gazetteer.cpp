#include "core/places/gazetteer.h"

#include <cstddef>
#include <limits>
#include <optional>

#include "core/base/panic.h"

namespace quillory::places_data {
extern const unsigned char places_bin[];
extern const std::size_t places_bin_size;
}  // namespace quillory::places_data

namespace quillory {
namespace {

constexpr std::string_view kMagic = "QPLACES1";

// Reads the table's numbers (unsigned LEB128, signed ones zigzag-coded) and texts in order; the
// first read that does not fit ends every later one with none.
class TableReader {
 public:
  explicit TableReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::uint64_t> unsigned_number() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ >= bytes_.size()) return std::nullopt;
      const std::uint8_t byte = bytes_[at_++];
      value |= std::uint64_t{byte & 0x7fu} << shift;
      if ((byte & 0x80u) == 0) return value;
    }
    return std::nullopt;
  }

  std::optional<std::int64_t> signed_number() {
    const auto coded = unsigned_number();
    if (!coded) return std::nullopt;
    const auto magnitude = static_cast<std::int64_t>(*coded >> 1);
    return (*coded & 1u) ? -magnitude - 1 : magnitude;
  }

  std::optional<std::string_view> bytes(std::uint64_t count) {
    if (count > bytes_.size() - at_) return std::nullopt;
    const std::string_view out(reinterpret_cast<const char*>(bytes_.data() + at_), static_cast<std::size_t>(count));
    at_ += static_cast<std::size_t>(count);
    return out;
  }

  std::optional<std::string_view> text() {
    const auto length = unsigned_number();
    return length ? bytes(*length) : std::nullopt;
  }

  // A count of things of at least `each` bytes that the rest of the table can hold.
  std::optional<std::size_t> count(std::size_t each) {
    const auto n = unsigned_number();
    if (!n || *n > (bytes_.size() - at_) / each) return std::nullopt;
    return static_cast<std::size_t>(*n);
  }

  bool at_end() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// A position after a signed step, when it stays a coordinate.
std::optional<std::int32_t> stepped(std::int32_t from, std::optional<std::int64_t> step, double limit_degrees) {
  const auto limit = static_cast<std::int64_t>(limit_degrees * kGazetteerUnitsPerDegree);
  if (!step || *step < -2 * limit || *step > 2 * limit) return std::nullopt;
  const std::int64_t to = std::int64_t{from} + *step;
  if (to < -limit || to > limit) return std::nullopt;
  return static_cast<std::int32_t>(to);
}

Result<GazetteerCountry, std::string> read_country(TableReader& in) {
  GazetteerCountry country;
  const auto code = in.unsigned_number();
  const auto name = in.text();
  const auto rings = in.count(1);
  if (!code || *code > 999 || !name || !rings) return make_unexpected(std::string("a country does not read"));
  country.iso_numeric = static_cast<std::uint16_t>(*code);
  country.name = *name;
  for (std::size_t r = 0; r < *rings; ++r) {
    const auto points = in.count(2);
    if (!points) return make_unexpected("the rings of " + std::string(*name) + " do not read");
    std::vector<GazetteerPoint>& ring = country.rings.emplace_back();
    ring.reserve(*points);
    GazetteerPoint point;
    for (std::size_t p = 0; p < *points; ++p) {
      const auto longitude = stepped(point.longitude, in.signed_number(), 180);
      const auto latitude = stepped(point.latitude, in.signed_number(), 90);
      if (!longitude || !latitude) return make_unexpected("a point of " + std::string(*name) + " does not read");
      point = {*longitude, *latitude};
      ring.push_back(point);
    }
  }
  return country;
}

Result<Gazetteer, std::string> read_table(TableReader& in) {
  Gazetteer table;
  const auto countries = in.count(3);
  if (!countries) return make_unexpected(std::string("the country count does not read"));
  table.countries.reserve(*countries);
  for (std::size_t i = 0; i < *countries; ++i) {
    auto country = read_country(in);
    if (!country) return make_unexpected(country.error());
    table.countries.push_back(std::move(*country));
  }
  const auto code_count = in.count(2);
  if (!code_count) return make_unexpected(std::string("the country codes do not read"));
  std::vector<std::string_view> codes;
  for (std::size_t i = 0; i < *code_count; ++i) codes.push_back(*in.bytes(2));
  const auto cities = in.count(5);
  if (!cities) return make_unexpected(std::string("the city count does not read"));
  table.cities.reserve(*cities);
  GazetteerPoint position;
  for (std::size_t i = 0; i < *cities; ++i) {
    const auto latitude = stepped(position.latitude, in.signed_number(), 90);
    const auto longitude = stepped(position.longitude, in.signed_number(), 180);
    const auto population = in.unsigned_number();
    const auto code = in.unsigned_number();
    const auto name = in.text();
    if (!latitude || !longitude || !population || *population > std::numeric_limits<std::uint32_t>::max() || !code ||
        *code >= codes.size() || !name) {
      return make_unexpected("city " + std::to_string(i) + " does not read");
    }
    position = {*longitude, *latitude};
    table.cities.push_back(GazetteerCity{position, static_cast<std::uint32_t>(*population),
                                         codes[static_cast<std::size_t>(*code)], *name});
  }
  if (!in.at_end()) return make_unexpected(std::string("bytes follow the cities"));
  return table;
}

}  // namespace

Result<Gazetteer, std::string> gazetteer_parse(std::span<const std::uint8_t> bytes) {
  TableReader in(bytes);
  if (in.bytes(kMagic.size()) != kMagic) return make_unexpected(std::string("not a places table"));
  return read_table(in);
}

const Gazetteer& builtin_gazetteer() {
  static const auto parsed =
      gazetteer_parse(std::span<const std::uint8_t>(places_data::places_bin, places_data::places_bin_size));
  if (!parsed) panic("the built-in places table does not read: " + parsed.error());
  return *parsed;
}

}  // namespace quillory
