#pragma once
// The generated 1 000 000-asset catalogue with what searching reads besides: named people on the
// faces, cameras in the EXIF rows, albums with members, and the full-text index of every asset.
// Made once in $QUILLORY_BENCH_DIR (default /tmp) and reused.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/generated_library.h"

namespace quillory::bench {

inline const char* const kBenchCameras[] = {"Canon EOS R5", "Canon EOS 5D Mark IV", "Nikon Z 6", "SONY ILCE-7M3",
                                            "Apple iPhone 13", "FUJIFILM X-T4", "Pentax K-3", "OLYMPUS E-M1"};

namespace indexed_catalogue_detail {

inline void must(bool ok) {
  if (!ok) std::abort();
}

inline void run(db::Connection& c, const std::string& sql) { must(static_cast<bool>(c.execute(sql))); }

inline void name_people(db::Connection& c) {
  static const char* const first[] = {"Zoë", "José", "Anna", "Émile", "Noah", "Léa", "Marco", "Åsa", "Ivan", "Mia"};
  static const char* const last[] = {"Åberg", "García", "Novak", "Dubois", "Smith", "Müller", "Rossi", "Kim"};
  auto ids = c.prepare("SELECT DISTINCT person_id FROM faces WHERE person_id IS NOT NULL ORDER BY person_id").value();
  auto insert = c.prepare("INSERT INTO people (id, name, hidden) VALUES (?1, ?2, ?3)").value();
  for (std::size_t n = 0; ids.step().value(); ++n) {
    insert.reset();
    const std::string name = std::string(first[n % 10]) + " " + last[(n / 10) % 8] + " " + std::to_string(n);
    must(insert.bind_text(1, ids.column_text(0)) && insert.bind_text(2, name) &&
         insert.bind_int64(3, n % 50 == 0 ? 1 : 0) && insert.run());
  }
}

inline void add_cameras_and_albums(db::Connection& c) {
  auto assets = c.prepare("SELECT id, original_hash FROM assets ORDER BY original_hash").value();
  auto exif = c.prepare("INSERT INTO exif (asset_id, json) VALUES (?1, ?2)").value();
  auto member = c.prepare("INSERT INTO album_members (album_id, asset_hash, present, position) VALUES (?1, ?2, 1, ?3)")
                    .value();
  std::vector<std::string> albums;
  for (int i = 0; i < 200; ++i) {
    albums.push_back(Uuid::new_v4().to_string());
    run(c, "INSERT INTO albums (id, name, kind, sort_order, created_at) VALUES ('" + albums.back() + "', 'Album " +
               std::to_string(i) + (i % 3 == 0 ? " Place trip" : " Family") + "', 'manual', " + std::to_string(i) +
               ", 1)");
  }
  for (std::size_t n = 0; assets.step().value(); ++n) {
    const std::string id = assets.column_text(0);
    if (n % 10 != 0) {
      const std::string camera = kBenchCameras[n % 8];
      const std::string make = camera.substr(0, camera.find(' '));
      exif.reset();
      must(exif.bind_text(1, id) &&
           exif.bind_text(2, R"({"Primary.Make":")" + make + R"(","Primary.Model":")" + camera + R"("})") && exif.run());
    }
    if (n % 10 == 3) {
      member.reset();
      const auto hash = assets.column_blob(1);
      must(member.bind_text(1, albums[n % albums.size()]) && member.bind_blob(2, hash) &&
           member.bind_text(3, "a" + std::to_string(n)) && member.run());
    }
  }
}

// The map rows the writer would make, then the index refilled from the map in one pass (the
// writer's savepoint per asset would flush the index once per row).
inline void index_everything(db::Connection& c) {
  run(c,
      "INSERT INTO assets_fts_map (asset_id, fts_rowid, filename, place, exif_text, person_names, ocr_text, tag_text) "
      "SELECT a.id, row_number() OVER (ORDER BY a.rowid), a.filename, COALESCE(a.place, ''), "
      "COALESCE(json_extract(e.json, '$.\"Primary.Model\"'), ''), "
      "COALESCE((SELECT group_concat(p.name, ' ') FROM faces f JOIN people p ON p.id = f.person_id "
      "WHERE f.asset_id = a.id AND p.name IS NOT NULL), ''), '', "
      "COALESCE((SELECT group_concat(label_id, ' ') FROM asset_tags t WHERE t.asset_id = a.id), '') "
      "FROM assets a LEFT JOIN exif e ON e.asset_id = a.id");
  run(c,
      "INSERT INTO assets_fts (rowid, filename, place, exif_text, person_names, ocr_text, tag_text) "
      "SELECT fts_rowid, filename, place, exif_text, person_names, ocr_text, tag_text FROM assets_fts_map");
}

}  // namespace indexed_catalogue_detail

inline std::shared_ptr<Library> indexed_catalogue() {
  namespace detail = indexed_catalogue_detail;
  return generated_library("quillory-search-1m-v1", [](db::Connection& connection) {
    detail::run(connection, "BEGIN");
    detail::name_people(connection);
    detail::add_cameras_and_albums(connection);
    detail::index_everything(connection);
    detail::run(connection, "COMMIT");
    detail::run(connection, "ANALYZE");
  });
}

}  // namespace quillory::bench
