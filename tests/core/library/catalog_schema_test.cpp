#include <gtest/gtest.h>

#include "core/library/catalog.h"
#include "core/library/catalog_migrations.h"
#include "tests/core/library/catalog_test_db.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::column_texts;
using testing::exec_ok;
using testing::query_int;
using testing::TempDir;
using Texts = std::vector<std::string>;

// A catalogue brought to a chosen version, filled with rows, then taken to the current schema.
class CatalogSchema : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = db::Connection::open(catalog_connection_settings(dir_ / "catalog.db"));
    ASSERT_TRUE(opened) << opened.error().text();
    connection_.emplace(std::move(*opened));
  }
  db::Connection& db() { return *connection_; }
  void migrate_to(std::size_t version) {
    auto done = db::apply_migrations(db(), catalog_migrations().first(version));
    ASSERT_TRUE(done) << done.error().text();
  }
  void migrate_all() { migrate_to(catalog_migrations().size()); }
  Texts columns(std::string_view table) {
    return column_texts(db(), "SELECT name FROM pragma_table_info('" + std::string(table) + "')");
  }

  TempDir dir_;
  std::optional<db::Connection> connection_;
};

TEST_F(CatalogSchema, CurrentSchemaHoldsExactlyTheCatalogueTables) {
  migrate_all();
  EXPECT_EQ(column_texts(db(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
            (Texts{"album_asset_counts", "album_members",    "albums",           "asset_media_types", "asset_ocr",
                   "asset_tags",         "asset_texts",      "assets",            "assets_fts",
                   "assets_fts_changes", "assets_fts_config", "assets_fts_data", "assets_fts_docsize",
                   "assets_fts_epoch",   "assets_fts_idx",   "assets_fts_map",     "catalog_generation", "derived_exports", "derived_state",
                   "edits",
                   "exif",               "face_embeddings",  "faces",             "library_root",
                   "library_settings",   "live_totals",      "people",            "place_live_counts",
                   "rule_generation",
                   "schema_migrations",
                   "sqlite_sequence",
                   "sync_added_paths",   "sync_clock",       "sync_cursor",       "sync_field_clock",
                   "sync_outbox",        "sync_pending",     "sync_removed_paths", "thumbs",
                   "trash_received"}));
  EXPECT_EQ(column_texts(db(), "SELECT name FROM sqlite_master WHERE type = 'index' "
                               "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name"),
            (Texts{"idx_album_members_hash", "idx_album_members_position", "idx_albums_sort_order",
                   "idx_asset_media_types_type", "idx_asset_tags_label", "idx_assets_camera_unread",
                   "idx_assets_capture", "idx_assets_face_scan", "idx_assets_faces_waiting",
                   "idx_assets_fts_map_id_rowid", "idx_assets_imported", "idx_assets_live_capture",
                   "idx_assets_live_imported", "idx_assets_live_located", "idx_assets_live_videos", "idx_assets_media_type_scan",
                   "idx_assets_ocr_status", "idx_assets_ocr_waiting", "idx_assets_original_path", "idx_assets_place_unread",
                   "idx_assets_size_unknown", "idx_assets_tag_status", "idx_assets_tags_waiting", "idx_assets_trash", "idx_face_embeddings_face",
                   "idx_faces_asset_person", "idx_faces_assigned_person", "idx_faces_person",
                   "idx_thumbs_asset", "uq_assets_hash"}));
  EXPECT_EQ(columns("assets"),
            (Texts{"id", "kind", "original_path", "original_hash", "filename", "width", "height",
                   "duration_ms", "capture_time", "imported_at", "deleted_at", "favorite", "rating",
                   "orientation", "mime_type", "size_bytes", "latitude", "longitude", "place",
                   "face_scan_status", "media_type_scan_status", "file_mtime_ms", "missing_since",
                   "ocr_status", "tag_status", "make_model", "lens", "camera_read", "raw_data_damaged"}));
  EXPECT_EQ(columns("faces"), (Texts{"id", "asset_id", "bbox_x", "bbox_y", "bbox_w", "bbox_h",
                                     "quality", "person_id", "assigned_by_user",
                                     "assigned_person_id"}));
  EXPECT_EQ(columns("albums"), (Texts{"id", "name", "kind", "rule_json", "sort_order", "created_at",
                                      "deleted", "cover_asset_hash", "members_cleared_hlc"}));
  EXPECT_EQ(columns("people"), (Texts{"id", "name", "cover_face_id", "hidden", "created_at",
                                      "updated_at", "merged_into", "deleted", "retired"}));
  EXPECT_EQ(columns("assets_fts_map"), (Texts{"asset_id", "fts_rowid", "filename", "place",
                                              "exif_text", "person_names", "ocr_text", "tag_text"}));
  EXPECT_EQ(columns("sync_field_clock"), (Texts{"entity", "field", "hlc", "precedence"}));
  EXPECT_EQ(column_texts(db(), "SELECT wall_ms || ',' || counter FROM sync_clock WHERE id = 1"),
            Texts{"0,0"});
  EXPECT_FALSE(db().execute("INSERT INTO library_root (id, path) VALUES (2, '/x')"))
      << "single-row tables accept only id 1";
}

TEST_F(CatalogSchema, DeletingAnAssetOrFaceRemovesItsDependentRowsOnly) {
  migrate_all();
  exec_ok(db(), R"(
    INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at)
        VALUES ('a1', 'photo', 'p/a.jpg', x'01', 'a.jpg', 1);
    INSERT INTO thumbs VALUES ('a1', 256, 't/a.webp', 256, 192, 1);
    INSERT INTO asset_media_types VALUES ('a1', 'selfie');
    INSERT INTO asset_ocr VALUES ('a1', 100, 80, 1);
    INSERT INTO asset_texts VALUES ('a1', 0, 'hello', 0.9, '[0,0,1,0,1,1,0,1]');
    INSERT INTO asset_tags VALUES ('a1', 'beach', 0.8);
    INSERT INTO exif VALUES ('a1', '{}');
    INSERT INTO edits VALUES ('a1', 1, '{}', 1);
    INSERT INTO faces (id, asset_id) VALUES ('f1', 'a1');
    INSERT INTO face_embeddings (face_id, embedding, dim) VALUES ('f1', zeroblob(2048), 512);
    INSERT INTO assets_fts_map (asset_id, fts_rowid) VALUES ('a1', 1);
    DELETE FROM assets WHERE id = 'a1';
  )");
  for (const char* table : {"thumbs", "asset_media_types", "asset_ocr", "asset_texts", "asset_tags"}) {
    EXPECT_EQ(query_int(db(), "SELECT count(*) FROM " + std::string(table)), 0) << table;
  }
  for (const char* table : {"exif", "edits", "faces", "assets_fts_map", "face_embeddings"}) {
    EXPECT_EQ(query_int(db(), "SELECT count(*) FROM " + std::string(table)), 1) << table;
  }
  exec_ok(db(), "DELETE FROM faces WHERE id = 'f1'");
  EXPECT_EQ(query_int(db(), "SELECT count(*) FROM face_embeddings"), 0);
}

// Rebuilding `faces` drops the old table; that must not cascade into the embeddings that
// reference it.
TEST_F(CatalogSchema, DroppingTheConfirmedColumnKeepsFacesAndTheirEmbeddings) {
  migrate_to(4);
  exec_ok(db(), R"(
    INSERT INTO faces (id, asset_id, bbox_x, bbox_y, bbox_w, bbox_h, quality, person_id, confirmed)
        VALUES ('f1', 'a1', 0.1, 0.2, 0.3, 0.4, 0.9, 'p1', 1);
    INSERT INTO face_embeddings (face_id, embedding, dim, created_at)
        VALUES ('f1', zeroblob(2048), 512, 7);
  )");
  migrate_all();
  EXPECT_EQ(column_texts(db(), "SELECT id || asset_id || bbox_x || bbox_h || quality || person_id "
                               "|| assigned_by_user FROM faces"),
            Texts{"f1a10.10.40.9p10"});
  EXPECT_EQ(column_texts(db(), "SELECT face_id || length(embedding) || dim FROM face_embeddings"),
            Texts{"f12048512"});
  EXPECT_EQ(query_int(db(), "SELECT count(*) FROM pragma_foreign_key_check"), 0);
  exec_ok(db(), "DELETE FROM faces WHERE id = 'f1'");
  EXPECT_EQ(query_int(db(), "SELECT count(*) FROM face_embeddings"), 0)
      << "the cascade still points at the rebuilt table";
}

TEST_F(CatalogSchema, TallPanoramaPhotosReturnToPendingAndLoseTheLabel) {
  migrate_to(10);
  exec_ok(db(), R"(
    INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, width,
                        height, media_type_scan_status) VALUES
        ('tall',  'photo', 'a', x'01', 'a', 1, 1000, 4000, 'scanned'),
        ('wide',  'photo', 'b', x'02', 'b', 1, 4000, 1000, 'scanned'),
        ('video', 'video', 'c', x'03', 'c', 1, 1000, 4000, 'scanned'),
        ('plain', 'photo', 'd', x'04', 'd', 1, 1000, 4000, 'scanned');
    INSERT INTO asset_media_types VALUES
        ('tall', 'panorama'), ('tall', 'selfie'), ('wide', 'panorama'), ('video', 'panorama');
  )");
  migrate_all();
  EXPECT_EQ(column_texts(db(), "SELECT id || ':' || media_type_scan_status FROM assets ORDER BY id"),
            (Texts{"plain:scanned", "tall:pending", "video:scanned", "wide:scanned"}));
  EXPECT_EQ(column_texts(db(), "SELECT asset_id || ':' || media_type FROM asset_media_types "
                               "ORDER BY asset_id, media_type"),
            (Texts{"tall:selfie", "video:panorama", "wide:panorama"}));
}

TEST_F(CatalogSchema, FullTextRowsKeepTheirRowidsThroughBothRebuilds) {
  migrate_to(11);
  exec_ok(db(), R"(
    INSERT INTO assets_fts_map (asset_id, fts_rowid, filename, place, exif_text, person_names)
        VALUES ('a1', 41, 'beach.jpg', 'Lisbon', 'Canon', 'Ana'),
               ('a2', 97, 'forest.jpg', 'Porto', '', '');
    INSERT INTO assets_fts (rowid, filename, place, exif_text, person_names)
        SELECT fts_rowid, filename, place, exif_text, person_names FROM assets_fts_map;
  )");
  const char* search = "SELECT rowid FROM assets_fts WHERE assets_fts MATCH 'lisbon' ORDER BY rowid";
  ASSERT_EQ(column_texts(db(), search), Texts{"41"});
  migrate_to(12);
  EXPECT_EQ(column_texts(db(), search), Texts{"41"});
  migrate_all();
  EXPECT_EQ(column_texts(db(), search), Texts{"41"});
  EXPECT_EQ(column_texts(db(), "SELECT rowid FROM assets_fts WHERE assets_fts MATCH 'forest'"),
            Texts{"97"});
  EXPECT_EQ(column_texts(db(), "SELECT rowid FROM assets_fts WHERE assets_fts MATCH '\"lis\"*'"), Texts{"41"});
  // A row is removed from the contentless index with the texts the map kept for it.
  exec_ok(db(), R"(
    INSERT INTO assets_fts (assets_fts, rowid, filename, place, exif_text, person_names, ocr_text,
                            tag_text)
        SELECT 'delete', fts_rowid, filename, place, exif_text, person_names, ocr_text, tag_text
        FROM assets_fts_map WHERE asset_id = 'a1';
  )");
  EXPECT_EQ(column_texts(db(), search), Texts{});
  EXPECT_EQ(column_texts(db(), "SELECT asset_id || ocr_text || tag_text FROM assets_fts_map "
                               "ORDER BY asset_id"),
            (Texts{"a1", "a2"}));
}

// The refill with prefix entries keeps every entry's size and rank, and renews the epoch so the
// sizes a search keeps are read again.
TEST_F(CatalogSchema, ThePrefixRefillKeepsSizesAndRanksAndRenewsTheEpoch) {
  migrate_to(29);
  exec_ok(db(), R"(
    INSERT INTO assets_fts_map (asset_id, fts_rowid, filename, place, exif_text, person_names, ocr_text, tag_text)
        VALUES ('a1', 5, 'canal.jpg', 'Canberra', 'Canon EOS', '', 'can', ''),
               ('a2', 9, 'cat.jpg', '', 'Nikon', 'Cato', '', 'label_3');
    INSERT INTO assets_fts (rowid, filename, place, exif_text, person_names, ocr_text, tag_text)
        SELECT fts_rowid, filename, place, exif_text, person_names, ocr_text, tag_text FROM assets_fts_map;
  )");
  const char* sizes = "SELECT id || ':' || hex(sz) FROM assets_fts_docsize ORDER BY id";
  const char* ranks = "SELECT rowid || ':' || bm25(assets_fts) FROM assets_fts WHERE assets_fts MATCH '\"ca\"*' "
                      "ORDER BY rowid";
  const Texts sizes_before = column_texts(db(), sizes);
  const Texts ranks_before = column_texts(db(), ranks);
  const Texts epoch_before = column_texts(db(), "SELECT hex(epoch) FROM assets_fts_epoch");
  ASSERT_EQ(ranks_before.size(), 2u);
  migrate_all();
  EXPECT_EQ(column_texts(db(), sizes), sizes_before);
  EXPECT_EQ(column_texts(db(), ranks), ranks_before);
  EXPECT_NE(column_texts(db(), "SELECT hex(epoch) FROM assets_fts_epoch"), epoch_before);
}

TEST_F(CatalogSchema, AlbumMembersAndCoversMoveToContentHashes) {
  migrate_to(14);
  exec_ok(db(), R"(
    INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES
        ('a1', 'photo', 'a', x'aa01', 'a', 1),
        ('a2', 'photo', 'b', x'aa02', 'b', 1);
    INSERT INTO albums (id, name, kind, sort_order, created_at, cover_asset_id) VALUES
        ('al1', 'Trip', 'manual', 0, 1, 'a2'),
        ('al2', 'Gone', 'manual', 1, 1, 'missing-asset'),
        ('al3', 'Bare', 'manual', 2, 1, NULL);
    INSERT INTO album_assets (album_id, asset_id, position) VALUES
        ('al1', 'a1', 7), ('al1', 'a2', 123456), ('al1', 'missing-asset', 3),
        ('al2', 'a1', 0);
    INSERT INTO people (id, name) VALUES ('p1', 'Ana');
    INSERT INTO faces (id, asset_id, person_id) VALUES ('f1', 'a1', 'p1');
    INSERT INTO sync_field_clock VALUES ('asset:a1', 'favorite', '0001');
  )");
  migrate_all();
  EXPECT_EQ(column_texts(db(), "SELECT album_id || ':' || hex(asset_hash) || ':' || present || ':' "
                               "|| present_hlc || ':' || position FROM album_members "
                               "ORDER BY album_id, position"),
            (Texts{"al1:AA01:1::e00007", "al1:AA02:1::e123456", "al2:AA01:1::e00000"}));
  EXPECT_EQ(column_texts(db(), "SELECT id || ':' || iif(cover_asset_hash IS NULL, 'NULL', hex(cover_asset_hash)) || ':' "
                               "|| deleted || ':' || members_cleared_hlc FROM albums ORDER BY id"),
            (Texts{"al1:AA02:0:", "al2:NULL:0:", "al3:NULL:0:"}));
  EXPECT_EQ(query_int(db(), "SELECT count(*) FROM sqlite_master WHERE name = 'album_assets'"), 0);
  EXPECT_EQ(column_texts(db(), "SELECT id || ifnull(merged_into, '-') || deleted || retired "
                               "FROM people"),
            Texts{"p1-00"});
  EXPECT_EQ(column_texts(db(), "SELECT ifnull(assigned_person_id, 'NULL') FROM faces"),
            Texts{"NULL"});
  EXPECT_EQ(query_int(db(), "SELECT precedence FROM sync_field_clock"), 0);
}

}  // namespace
}  // namespace quillory
