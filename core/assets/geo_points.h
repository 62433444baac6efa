#pragma once
// Every live asset with a position, for the map to place at once, in the main grid's order.
#include <vector>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

struct GeoPoint {
  Uuid asset_id;
  double latitude = 0;
  double longitude = 0;
  bool operator==(const GeoPoint&) const = default;
};

Result<std::vector<GeoPoint>, LibraryError> geo_points_load(const Library& library);

// A coordinate that is not finite is written as null.
Json geo_points_json(const std::vector<GeoPoint>& points);

}  // namespace quillory
