/*
 * Loads the id and position of the live located assets, then writes them as a JSON array. Two
 * queries run one after the other on one connection and append to the same vector, so the result
 * keeps the order of the queries and of their rows without a later sort. The first row that does
 * not read ends the load with its error, and the points gathered until then are dropped.
 */
#include "core/assets/geo_points.h"

#include <cmath>
#include <string_view>

#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/assets/column_read.h"
#include "core/assets/assets.h"

namespace quillory {
namespace {

// The dated part in capture order, then the undated part by id, each along the index of the
// located live assets: it holds the order and the columns, so only located assets are read.
constexpr std::string_view kParts[] = {
    "SELECT id, latitude, longitude FROM assets INDEXED BY idx_assets_live_located "
    "WHERE deleted_at IS NULL AND capture_time IS NOT NULL "
    "AND latitude IS NOT NULL AND longitude IS NOT NULL ORDER BY capture_time DESC, id ASC",
    "SELECT id, latitude, longitude FROM assets INDEXED BY idx_assets_live_located "
    "WHERE deleted_at IS NULL AND capture_time IS NULL "
    "AND latitude IS NOT NULL AND longitude IS NOT NULL ORDER BY id ASC",
};

// JSON has no number for NaN or the infinities, so these have to become null before they reach the
// writer.
Json coordinate_json(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

}  // namespace

Result<std::vector<GeoPoint>, LibraryError> geo_points_load(const Library& library) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  std::vector<GeoPoint> points;
  for (std::string_view sql : kParts) {
    auto statement = library_sql::prepare(**connection, sql);
    if (!statement) return make_unexpected(statement.error());
    for (;;) {
      auto more = library_sql::step(*statement);
      if (!more) return make_unexpected(more.error());
      // The end of the dated rows only ends this part; the loop then goes on to the undated ones.
      if (!*more) break;
      auto id_text = read_text(*statement, 0);
      if (!id_text) return make_unexpected(id_text.error());
      std::optional<Uuid> id = Uuid::parse(*id_text);
      if (!id) return make_unexpected(invalid_data("assets.id is not a UUID"));
      auto latitude = read_optional_real(*statement, 1);
      if (!latitude) return make_unexpected(latitude.error());
      auto longitude = read_optional_real(*statement, 2);
      if (!longitude) return make_unexpected(longitude.error());
      // Both queries exclude null coordinates, so a stored null does not turn into position 0
      // here.
      points.push_back(GeoPoint{*id, latitude->value_or(0), longitude->value_or(0)});
    }
  }
  return points;
}

Json geo_points_json(const std::vector<GeoPoint>& points) {
  Json out = Json::array();
  for (const GeoPoint& point : points) {
    Json item = Json::object();
    item["asset_id"] = point.asset_id.to_string();
    item["latitude"] = coordinate_json(point.latitude);
    item["longitude"] = coordinate_json(point.longitude);
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace quillory
