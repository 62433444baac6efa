#pragma once
// A realistic catalogue for measuring the reads at scale: photos taken in sessions over many
// years (bursts share a second, some even a millisecond), a few percent undated, a trash, some
// favourites and ratings, places, two thumbnails per asset, faces with people and scene tags.
// Deterministic for a seed, written in one transaction on the given connection.
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "core/base/result.h"
#include "core/db/connection.h"

namespace quillory::testing {

struct CatalogueShape {
  std::int64_t assets = 1'000'000;
  std::int64_t first_ms = 1'167'609'600'000;  // 2007-01-01
  std::int64_t years = 20;
  std::uint64_t seed = 20;
};

class CatalogueGenerator {
 public:
  explicit CatalogueGenerator(const CatalogueShape& shape) : shape_(shape), random_(shape.seed) {}

  Status<std::string> write(db::Connection& connection) {
    if (auto begun = connection.execute("BEGIN"); !begun) return make_unexpected(begun.error().text());
    auto asset = connection.prepare(
        "INSERT INTO assets (id, kind, original_path, original_hash, filename, mime_type, size_bytes, width, height, "
        "duration_ms, capture_time, imported_at, deleted_at, favorite, rating, latitude, longitude, place) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)");
    auto thumb = connection.prepare(
        "INSERT INTO thumbs (asset_id, size, path, width, height, generated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    auto face = connection.prepare("INSERT INTO faces (id, asset_id, person_id, quality) VALUES (?1, ?2, ?3, 0.9)");
    auto tag = connection.prepare("INSERT INTO asset_tags (asset_id, label_id, probability) VALUES (?1, ?2, ?3)");
    if (!asset || !thumb || !face || !tag) return make_unexpected(std::string("the generator's statements failed"));
    std::array<std::string, 400> people;
    for (auto& person : people) person = uuid();

    const std::int64_t span_ms = shape_.years * 365 * 86'400'000LL;
    std::int64_t session_start = shape_.first_ms;
    std::int64_t import_ms = shape_.first_ms;
    std::int64_t in_session = 0;
    std::int64_t capture = session_start;
    for (std::int64_t n = 0; n < shape_.assets; ++n) {
      // Sessions of 1 to 200 photos, moving forward through the years.
      if (in_session == 0) {
        in_session = 1 + pick(200);
        session_start += pick(2 * span_ms / (shape_.assets / 100 + 1) + 1);
        capture = session_start;
        import_ms = std::max(import_ms, session_start) + pick(3 * 86'400'000LL);
      }
      --in_session;
      const std::int64_t step = pick(10);
      capture += step == 0 ? 0 : step < 4 ? pick(1000) : pick(600'000);  // ties, bursts, a walk
      const std::string id = uuid();
      const bool video = pick(20) == 0;
      const bool undated = pick(40) == 0;
      const bool trashed = pick(100) == 0;
      const bool located = pick(3) == 0;
      std::array<std::uint8_t, 32> hash{};
      for (auto& byte : hash) byte = static_cast<std::uint8_t>(random_());
      char name[32];
      std::snprintf(name, sizeof name, "IMG_%06lld.%s", static_cast<long long>(n % 1'000'000), video ? "MOV" : "JPG");
      const std::string path = "originals/" + std::to_string(n / 1000) + "/" + name;
      asset->reset();
      bool ok = asset->bind_text(1, id) && asset->bind_text(2, video ? "video" : "photo") &&
                asset->bind_text(3, path) && asset->bind_blob(4, std::span<const std::uint8_t>(hash)) &&
                asset->bind_text(5, name) && asset->bind_text(6, video ? "video/quicktime" : "image/jpeg") &&
                asset->bind_int64(7, 1'000'000 + pick(9'000'000)) && asset->bind_int64(8, 4032) &&
                asset->bind_int64(9, 3024) && (video ? asset->bind_int64(10, 1000 + pick(60'000)) : asset->bind_null(10)) &&
                (undated ? asset->bind_null(11) : asset->bind_int64(11, capture)) && asset->bind_int64(12, import_ms) &&
                (trashed ? asset->bind_int64(13, import_ms + 86'400'000LL * (1 + pick(3))) : asset->bind_null(13)) &&
                asset->bind_int64(14, pick(30) == 0 ? 1 : 0) &&
                (pick(10) == 0 ? asset->bind_int64(15, 1 + pick(5)) : asset->bind_null(15)) &&
                (located ? asset->bind_double(16, -60.0 + static_cast<double>(pick(120'000)) / 1000.0)
                         : asset->bind_null(16)) &&
                (located ? asset->bind_double(17, -180.0 + static_cast<double>(pick(360'000)) / 1000.0)
                         : asset->bind_null(17)) &&
                (located ? asset->bind_text(18, "Place " + std::to_string(pick(5000))) : asset->bind_null(18));
      if (!ok || !asset->run()) return make_unexpected("an asset row could not be written: " + connection.error(1).text());
      if (pick(50) != 0) {
        for (const std::int64_t size : {256, 512}) {
          thumb->reset();
          ok = thumb->bind_text(1, id) && thumb->bind_int64(2, size) &&
               thumb->bind_text(3, ".quillory/thumbnails/" + std::to_string(size) + "/" + id + ".webp") &&
               thumb->bind_int64(4, size) && thumb->bind_int64(5, size * 3 / 4) && thumb->bind_int64(6, import_ms);
          if (!ok || !thumb->run()) return make_unexpected(std::string("a thumbnail row could not be written"));
        }
      }
      for (std::int64_t f = pick(4) == 0 ? 1 + pick(3) : 0; f > 0; --f) {
        face->reset();
        ok = face->bind_text(1, uuid()) && face->bind_text(2, id) &&
             (pick(3) == 0 ? face->bind_null(3) : face->bind_text(3, people[static_cast<std::size_t>(pick(400))]));
        if (!ok || !face->run()) return make_unexpected(std::string("a face row could not be written"));
      }
      for (std::int64_t t = pick(5); t > 0; --t) {
        tag->reset();
        ok = tag->bind_text(1, id) && tag->bind_text(2, "label_" + std::to_string(pick(300))) &&
             tag->bind_double(3, 0.5);
        if (!ok || !tag->run()) continue;  // a label drawn twice for one asset
      }
    }
    if (auto done = connection.execute("COMMIT"); !done) return make_unexpected(done.error().text());
    if (auto analyzed = connection.execute("ANALYZE"); !analyzed) return make_unexpected(analyzed.error().text());
    return {};
  }

 private:
  std::int64_t pick(std::int64_t n) { return static_cast<std::int64_t>(random_() % static_cast<std::uint64_t>(n)); }

  std::string uuid() {
    std::array<std::uint8_t, 16> bytes{};
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random_());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < 16; ++i) {
      if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
      text += kHex[bytes[i] >> 4];
      text += kHex[bytes[i] & 0x0F];
    }
    return text;
  }

  CatalogueShape shape_;
  std::mt19937_64 random_;
};

}  // namespace quillory::testing
