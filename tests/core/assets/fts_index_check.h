#pragma once
// Whether the contentless full-text index holds exactly what its map says: the expected index is
// rebuilt from the map in a table that keeps its content, and every token instance (term, row,
// column, offset) of the two is compared. The answer is the number of differing instances.
#include <cstdint>

#include "core/db/connection.h"
#include "tests/core/library/open_fixture.h"

namespace quillory::testing {

inline std::int64_t fts_index_differences(db::Connection& c) {
  exec_ok(c, "DROP TABLE IF EXISTS temp.expected_fts");
  exec_ok(c, "CREATE VIRTUAL TABLE temp.expected_fts USING fts5(filename, place, exif_text, person_names, "
             "ocr_text, tag_text)");
  exec_ok(c, "INSERT INTO temp.expected_fts (rowid, filename, place, exif_text, person_names, ocr_text, tag_text) "
             "SELECT fts_rowid, filename, place, exif_text, person_names, ocr_text, tag_text FROM assets_fts_map");
  exec_ok(c, "CREATE VIRTUAL TABLE IF NOT EXISTS temp.actual_terms USING fts5vocab(main, assets_fts, instance)");
  exec_ok(c, "DROP TABLE IF EXISTS temp.expected_terms");
  exec_ok(c, "CREATE VIRTUAL TABLE temp.expected_terms USING fts5vocab(temp, expected_fts, instance)");
  return query_int(c, "SELECT (SELECT COUNT(*) FROM (SELECT * FROM temp.actual_terms EXCEPT SELECT * FROM "
                      "temp.expected_terms)) + (SELECT COUNT(*) FROM (SELECT * FROM temp.expected_terms EXCEPT "
                      "SELECT * FROM temp.actual_terms))");
}

}  // namespace quillory::testing
