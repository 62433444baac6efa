#pragma once
// An opened library with builders for the rows the catalogue reads look at: assets with every
// column the grids read, their thumbnails, EXIF and edit rows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/uuid.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory::testing {

// One asset row; unset optional columns stay NULL.
struct AssetSpec {
  std::string id = Uuid::new_v4().to_string();
  std::string kind = "photo";
  std::optional<std::int64_t> capture_time;
  std::int64_t imported_at = 1;
  std::optional<std::int64_t> deleted_at;
  std::optional<std::int64_t> favorite = 0;
  std::optional<std::int64_t> rating;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::optional<std::int64_t> size_bytes;
  std::optional<std::int64_t> missing_since;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::string filename = "a.jpg";
  std::string original_path;  // "<id>.jpg" when empty
};

inline std::string sql_int(const std::optional<std::int64_t>& value) {
  return value ? std::to_string(*value) : "NULL";
}
inline std::string sql_real(const std::optional<double>& value) {
  return value ? std::to_string(*value) : "NULL";
}

class ReadLibraryTest : public OpenLibraryTest {
 protected:
  // Inserts the asset (its hash derived from a counter) and returns its id.
  std::string insert(const AssetSpec& spec) {
    ++inserted_;
    ContentHash::Bytes bytes{};
    for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(inserted_ >> (8 * i));
    const std::string path = spec.original_path.empty() ? spec.id + ".jpg" : spec.original_path;
    exec("INSERT INTO assets (id, kind, original_path, original_hash, filename, capture_time, imported_at, "
         "deleted_at, favorite, rating, width, height, size_bytes, missing_since, latitude, longitude) VALUES ('" +
         spec.id + "', '" + spec.kind + "', '" + path + "', x'" + ContentHash(bytes).to_hex() + "', '" +
         spec.filename + "', " + sql_int(spec.capture_time) + ", " + std::to_string(spec.imported_at) + ", " +
         sql_int(spec.deleted_at) + ", " + sql_int(spec.favorite) + ", " + sql_int(spec.rating) + ", " +
         sql_int(spec.width) + ", " + sql_int(spec.height) + ", " + sql_int(spec.size_bytes) + ", " +
         sql_int(spec.missing_since) + ", " + sql_real(spec.latitude) + ", " + sql_real(spec.longitude) + ")");
    return spec.id;
  }
  std::string dated(std::int64_t capture_ms) {
    AssetSpec spec;
    spec.capture_time = capture_ms;
    return insert(spec);
  }
  void add_thumb(const std::string& asset_id, std::int64_t size, std::int64_t width = 512, std::int64_t height = 384) {
    exec("INSERT INTO thumbs (asset_id, size, path, width, height, generated_at) VALUES ('" + asset_id + "', " +
         std::to_string(size) + ", '.quillory/thumbnails/" + asset_id + "." + std::to_string(size) + ".webp', " +
         std::to_string(width) + ", " + std::to_string(height) + ", 1)");
  }
  std::string thumb_path(const std::string& asset_id, std::int64_t size) {
    return (root() / ".quillory" / "thumbnails" / (asset_id + "." + std::to_string(size) + ".webp")).native();
  }

  static Uuid uuid(const std::string& text) { return *Uuid::parse(text); }

 private:
  std::uint64_t inserted_ = 0;
};

}  // namespace quillory::testing
