#include "core/library/catalog_migrations.h"

#include <array>

namespace quillory {
namespace {

constexpr std::string_view kCoreSchema = R"(
CREATE TABLE assets (
    id TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    original_path TEXT NOT NULL,
    original_hash BLOB NOT NULL,
    filename TEXT NOT NULL,
    width INTEGER,
    height INTEGER,
    duration_ms INTEGER,
    capture_time INTEGER,
    imported_at INTEGER NOT NULL,
    deleted_at INTEGER,
    favorite INTEGER DEFAULT 0,
    rating INTEGER,
    orientation INTEGER,
    mime_type TEXT,
    size_bytes INTEGER,
    latitude REAL,
    longitude REAL,
    place TEXT
);
CREATE INDEX idx_assets_capture ON assets(capture_time DESC);
CREATE INDEX idx_assets_deleted ON assets(deleted_at);
CREATE UNIQUE INDEX uq_assets_hash ON assets(original_hash);

CREATE TABLE exif (
    asset_id TEXT PRIMARY KEY,
    json TEXT NOT NULL
);

CREATE TABLE edits (
    asset_id TEXT PRIMARY KEY,
    version INTEGER NOT NULL,
    stack_json TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE TABLE albums (
    id TEXT PRIMARY KEY,
    name TEXT,
    kind TEXT,
    rule_json TEXT,
    sort_order INTEGER,
    created_at INTEGER
);

CREATE TABLE album_assets (
    album_id TEXT,
    asset_id TEXT,
    position INTEGER,
    PRIMARY KEY (album_id, asset_id)
);

CREATE TABLE faces (
    id TEXT PRIMARY KEY,
    asset_id TEXT NOT NULL,
    bbox_x REAL,
    bbox_y REAL,
    bbox_w REAL,
    bbox_h REAL,
    quality REAL,
    person_id TEXT,
    confirmed INTEGER DEFAULT 0
);

CREATE TABLE people (
    id TEXT PRIMARY KEY,
    name TEXT,
    cover_face_id TEXT,
    hidden INTEGER DEFAULT 0
);

CREATE VIRTUAL TABLE assets_fts USING fts5(
    filename, place, exif_text, person_names,
    content = '', tokenize = 'unicode61'
);
)";

constexpr std::string_view kAssetsThumbs = R"(
CREATE TABLE thumbs (
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    size INTEGER NOT NULL,
    path TEXT NOT NULL,
    width INTEGER NOT NULL,
    height INTEGER NOT NULL,
    generated_at INTEGER NOT NULL,
    PRIMARY KEY (asset_id, size)
);
CREATE INDEX idx_thumbs_asset ON thumbs(asset_id);
)";

constexpr std::string_view kFacesPeople = R"(
ALTER TABLE people ADD COLUMN created_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE people ADD COLUMN updated_at INTEGER NOT NULL DEFAULT 0;
CREATE INDEX idx_faces_person ON faces(person_id);
CREATE INDEX idx_faces_confirmed ON faces(confirmed);
)";

constexpr std::string_view kFaceEmbeddings = R"(
CREATE TABLE IF NOT EXISTS face_embeddings (
    face_id TEXT PRIMARY KEY NOT NULL REFERENCES faces(id) ON DELETE CASCADE,
    embedding BLOB NOT NULL,
    dim INTEGER NOT NULL,
    created_at INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_face_embeddings_face ON face_embeddings(face_id);
ALTER TABLE assets ADD COLUMN face_scan_status TEXT NOT NULL DEFAULT 'pending';
CREATE INDEX idx_assets_face_scan ON assets(face_scan_status);
)";

constexpr std::string_view kDropFacesConfirmed = R"(
CREATE TABLE faces_new (
    id TEXT PRIMARY KEY,
    asset_id TEXT NOT NULL,
    bbox_x REAL,
    bbox_y REAL,
    bbox_w REAL,
    bbox_h REAL,
    quality REAL,
    person_id TEXT
);
INSERT INTO faces_new (id, asset_id, bbox_x, bbox_y, bbox_w, bbox_h, quality, person_id)
    SELECT id, asset_id, bbox_x, bbox_y, bbox_w, bbox_h, quality, person_id FROM faces;
DROP INDEX IF EXISTS idx_faces_person;
DROP INDEX IF EXISTS idx_faces_confirmed;
DROP TABLE faces;
ALTER TABLE faces_new RENAME TO faces;
CREATE INDEX idx_faces_person ON faces(person_id);
)";

constexpr std::string_view kAlbumsPhase8 = R"(
ALTER TABLE albums ADD COLUMN cover_asset_id TEXT;
CREATE INDEX idx_album_assets_album_position ON album_assets(album_id, position);
CREATE INDEX idx_albums_sort_order ON albums(sort_order);
CREATE TABLE assets_fts_map (
    asset_id TEXT PRIMARY KEY,
    fts_rowid INTEGER UNIQUE NOT NULL,
    filename TEXT NOT NULL DEFAULT '',
    place TEXT NOT NULL DEFAULT '',
    exif_text TEXT NOT NULL DEFAULT '',
    person_names TEXT NOT NULL DEFAULT ''
);
)";

constexpr std::string_view kFacesAssignedByUser = R"(
ALTER TABLE faces ADD COLUMN assigned_by_user INTEGER NOT NULL DEFAULT 0;
)";

constexpr std::string_view kAssetsImportedAtIndex = R"(
CREATE INDEX idx_assets_imported ON assets(imported_at DESC, id ASC);
)";

constexpr std::string_view kAssetMediaTypes = R"(
CREATE TABLE asset_media_types (
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    media_type TEXT NOT NULL,
    PRIMARY KEY (asset_id, media_type)
);
CREATE INDEX idx_asset_media_types_type ON asset_media_types(media_type, asset_id);
ALTER TABLE assets ADD COLUMN media_type_scan_status TEXT NOT NULL DEFAULT 'pending';
CREATE INDEX idx_assets_media_type_scan ON assets(media_type_scan_status);
)";

constexpr std::string_view kAssetsFsSync = R"(
ALTER TABLE assets ADD COLUMN file_mtime_ms INTEGER;
ALTER TABLE assets ADD COLUMN missing_since INTEGER;
CREATE INDEX idx_assets_original_path ON assets(original_path);
)";

constexpr std::string_view kRependTallPanoramas = R"(
UPDATE assets SET media_type_scan_status = 'pending'
    WHERE kind = 'photo' AND height > width
      AND id IN (SELECT asset_id FROM asset_media_types WHERE media_type = 'panorama');
DELETE FROM asset_media_types
    WHERE media_type = 'panorama'
      AND asset_id IN (SELECT id FROM assets WHERE kind = 'photo' AND height > width);
)";

constexpr std::string_view kOcr = R"(
ALTER TABLE assets ADD COLUMN ocr_status TEXT NOT NULL DEFAULT 'pending';
CREATE INDEX idx_assets_ocr_status ON assets(ocr_status);
CREATE TABLE asset_ocr (
    asset_id TEXT PRIMARY KEY NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    source_w INTEGER NOT NULL,
    source_h INTEGER NOT NULL,
    scanned_at INTEGER NOT NULL
);
CREATE TABLE asset_texts (
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    line_index INTEGER NOT NULL,
    text TEXT NOT NULL,
    confidence REAL NOT NULL,
    quad_json TEXT NOT NULL,
    PRIMARY KEY (asset_id, line_index)
);
ALTER TABLE assets_fts_map ADD COLUMN ocr_text TEXT NOT NULL DEFAULT '';
DROP TABLE assets_fts;
CREATE VIRTUAL TABLE assets_fts USING fts5(
    filename, place, exif_text, person_names, ocr_text,
    content = '', tokenize = 'unicode61'
);
INSERT INTO assets_fts (rowid, filename, place, exif_text, person_names, ocr_text)
    SELECT fts_rowid, filename, place, exif_text, person_names, ocr_text FROM assets_fts_map;
)";

constexpr std::string_view kTags = R"(
ALTER TABLE assets ADD COLUMN tag_status TEXT NOT NULL DEFAULT 'pending';
CREATE INDEX idx_assets_tag_status ON assets(tag_status);
CREATE TABLE asset_tags (
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    label_id TEXT NOT NULL,
    probability REAL NOT NULL,
    PRIMARY KEY (asset_id, label_id)
);
ALTER TABLE assets_fts_map ADD COLUMN tag_text TEXT NOT NULL DEFAULT '';
DROP TABLE assets_fts;
CREATE VIRTUAL TABLE assets_fts USING fts5(
    filename, place, exif_text, person_names, ocr_text, tag_text,
    content = '', tokenize = 'unicode61'
);
INSERT INTO assets_fts (rowid, filename, place, exif_text, person_names, ocr_text, tag_text)
    SELECT fts_rowid, filename, place, exif_text, person_names, ocr_text, tag_text
    FROM assets_fts_map;
)";

constexpr std::string_view kOpLog = R"(
CREATE TABLE sync_clock (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    wall_ms INTEGER NOT NULL,
    counter INTEGER NOT NULL
);
INSERT INTO sync_clock (id, wall_ms, counter) VALUES (1, 0, 0);
CREATE TABLE sync_outbox (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    op_json TEXT NOT NULL,
    enqueued_ms INTEGER NOT NULL
);
CREATE TABLE sync_field_clock (
    entity TEXT NOT NULL,
    field TEXT NOT NULL,
    hlc TEXT NOT NULL,
    PRIMARY KEY (entity, field)
) WITHOUT ROWID;
CREATE TABLE sync_pending (
    entity TEXT NOT NULL,
    field TEXT NOT NULL,
    op_json TEXT NOT NULL,
    PRIMARY KEY (entity, field)
) WITHOUT ROWID;
CREATE TABLE sync_cursor (
    device TEXT PRIMARY KEY,
    last_seq INTEGER NOT NULL
) WITHOUT ROWID;
)";

// Album members move from asset ids to content hashes, so that they survive on computers that
// do not hold the asset; a member whose asset row is gone has no hash and is not carried over.
constexpr std::string_view kOpLogIntent = R"(
ALTER TABLE sync_field_clock ADD COLUMN precedence INTEGER NOT NULL DEFAULT 0;

ALTER TABLE albums ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0;
ALTER TABLE albums ADD COLUMN cover_asset_hash BLOB;
ALTER TABLE albums ADD COLUMN members_cleared_hlc TEXT NOT NULL DEFAULT '';
UPDATE albums SET cover_asset_hash =
    (SELECT assets.original_hash FROM assets WHERE assets.id = albums.cover_asset_id);
ALTER TABLE albums DROP COLUMN cover_asset_id;

CREATE TABLE album_members (
    album_id TEXT NOT NULL,
    asset_hash BLOB NOT NULL,
    present INTEGER NOT NULL DEFAULT 0,
    present_hlc TEXT NOT NULL DEFAULT '',
    position TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (album_id, asset_hash)
) WITHOUT ROWID;
CREATE INDEX idx_album_members_position ON album_members(album_id, position);
INSERT INTO album_members (album_id, asset_hash, present, present_hlc, position)
    SELECT album_assets.album_id, assets.original_hash, 1, '',
           'e' || printf('%05d', album_assets.position)
    FROM album_assets JOIN assets ON assets.id = album_assets.asset_id
    WHERE album_assets.album_id IS NOT NULL;
DROP TABLE album_assets;

ALTER TABLE people ADD COLUMN merged_into TEXT;
ALTER TABLE people ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0;
ALTER TABLE people ADD COLUMN retired INTEGER NOT NULL DEFAULT 0;

ALTER TABLE faces ADD COLUMN assigned_person_id TEXT;
CREATE INDEX idx_faces_assigned_person ON faces(assigned_person_id);

CREATE TABLE library_settings (
    key TEXT PRIMARY KEY,
    value_json TEXT NOT NULL
) WITHOUT ROWID;
)";

constexpr std::string_view kLibraryRoot = R"(
CREATE TABLE library_root (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    path TEXT NOT NULL,
    device_id TEXT
);
)";

constexpr std::string_view kDerived = R"(
CREATE TABLE derived_exports (
    kind TEXT NOT NULL,
    asset_hash BLOB NOT NULL,
    PRIMARY KEY (kind, asset_hash)
) WITHOUT ROWID;
CREATE TABLE derived_state (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    faces_generation TEXT
);
)";

constexpr std::string_view kAddedPaths = R"(
CREATE TABLE sync_added_paths (
    path TEXT PRIMARY KEY,
    queued_ms INTEGER NOT NULL
);
)";

constexpr std::string_view kRemovedPaths = R"(
CREATE TABLE sync_removed_paths (
    path TEXT PRIMARY KEY,
    asset_hash BLOB NOT NULL,
    removed_ms INTEGER NOT NULL
);
)";

constexpr std::string_view kFacesAssetIndex = R"(
CREATE INDEX IF NOT EXISTS idx_faces_asset ON faces(asset_id);
)";

// The grid orders walk partial indexes in their own order (live assets by capture and by import
// time, the trash by trash time); the bucket scan reads favourite and rating from the capture
// index without touching the table. The plain index on deleted_at led the planner to scan all
// live rows for the trash. The generation counts every change that the cached read answers
// depend on; it starts at a random value so that a catalogue replaced by another computer's
// never meets an answer cached for the old one.
constexpr std::string_view kReadIndexes = R"(
CREATE INDEX idx_assets_live_capture ON assets(capture_time DESC, id, favorite, rating)
    WHERE deleted_at IS NULL;
CREATE INDEX idx_assets_live_imported ON assets(imported_at DESC, id) WHERE deleted_at IS NULL;
DROP INDEX idx_assets_deleted;
CREATE INDEX idx_assets_trash ON assets(deleted_at DESC, id) WHERE deleted_at IS NOT NULL;
DROP INDEX IF EXISTS idx_faces_asset;
CREATE INDEX idx_faces_asset_person ON faces(asset_id, person_id);

CREATE TABLE catalog_generation (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    value INTEGER NOT NULL
);
INSERT INTO catalog_generation (id, value) VALUES (1, random() / 4);
CREATE TRIGGER catalog_generation_asset_insert AFTER INSERT ON assets
BEGIN UPDATE catalog_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER catalog_generation_asset_delete AFTER DELETE ON assets
BEGIN UPDATE catalog_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER catalog_generation_asset_update
AFTER UPDATE OF id, capture_time, deleted_at, favorite, rating, size_bytes ON assets
BEGIN UPDATE catalog_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER catalog_generation_thumb_insert AFTER INSERT ON thumbs
BEGIN UPDATE catalog_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER catalog_generation_thumb_delete AFTER DELETE ON thumbs
BEGIN UPDATE catalog_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER catalog_generation_thumb_update AFTER UPDATE ON thumbs
BEGIN UPDATE catalog_generation SET value = value + 1 WHERE id = 1; END;
)";

// The thumbnail records of a page or of every bucket sample are read from the asset index alone:
// with the record's columns in it, no lookup goes on to the table.
constexpr std::string_view kThumbRecordIndex = R"(
DROP INDEX idx_thumbs_asset;
CREATE INDEX idx_thumbs_asset ON thumbs(asset_id, size, path, width, height);
)";

// Tag search reads the tag rows by label. Smart-album counts are kept with the generation of what
// rules read (the asset columns of their conditions, EXIF rows, faces and media types); it has a
// counter of its own so that face and EXIF passes do not throw away the grid's cached answers.
constexpr std::string_view kRuleReads = R"(
CREATE INDEX idx_asset_tags_label ON asset_tags(label_id, asset_id);

CREATE TABLE rule_generation (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    value INTEGER NOT NULL
);
INSERT INTO rule_generation (id, value) VALUES (1, random() / 4);
CREATE TRIGGER rule_generation_asset_insert AFTER INSERT ON assets
BEGIN UPDATE rule_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER rule_generation_asset_delete AFTER DELETE ON assets
BEGIN UPDATE rule_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER rule_generation_asset_update
AFTER UPDATE OF id, kind, filename, capture_time, deleted_at, favorite, rating, latitude, longitude ON assets
BEGIN UPDATE rule_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER rule_generation_exif_insert AFTER INSERT ON exif
BEGIN UPDATE rule_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER rule_generation_exif_delete AFTER DELETE ON exif
BEGIN UPDATE rule_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER rule_generation_exif_update AFTER UPDATE ON exif
BEGIN UPDATE rule_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER rule_generation_face_insert AFTER INSERT ON faces
BEGIN UPDATE rule_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER rule_generation_face_delete AFTER DELETE ON faces
BEGIN UPDATE rule_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER rule_generation_face_update AFTER UPDATE OF asset_id, person_id ON faces
BEGIN UPDATE rule_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER rule_generation_media_type_insert AFTER INSERT ON asset_media_types
BEGIN UPDATE rule_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER rule_generation_media_type_delete AFTER DELETE ON asset_media_types
BEGIN UPDATE rule_generation SET value = value + 1 WHERE id = 1; END;
CREATE TRIGGER rule_generation_media_type_update AFTER UPDATE ON asset_media_types
BEGIN UPDATE rule_generation SET value = value + 1 WHERE id = 1; END;
)";

// The camera and lens texts that smart rules compare, stored in the asset row so that a rule
// neither parses nor joins every asset's EXIF row. camera_read is 1 while they were read from the
// asset's current EXIF row; any change of that row makes them unread again (0), and a rule then
// reads the JSON itself.
constexpr std::string_view kAssetCamera = R"(
ALTER TABLE assets ADD COLUMN make_model TEXT;
ALTER TABLE assets ADD COLUMN lens TEXT;
ALTER TABLE assets ADD COLUMN camera_read INTEGER NOT NULL DEFAULT 0;
CREATE INDEX idx_assets_camera_unread ON assets(id) WHERE camera_read <> 1;
CREATE TRIGGER assets_camera_exif_insert AFTER INSERT ON exif
BEGIN UPDATE assets SET camera_read = 0 WHERE id = NEW.asset_id AND camera_read <> 0; END;
CREATE TRIGGER assets_camera_exif_update AFTER UPDATE OF asset_id, json ON exif
BEGIN UPDATE assets SET camera_read = 0 WHERE id IN (OLD.asset_id, NEW.asset_id) AND camera_read <> 0; END;
CREATE TRIGGER assets_camera_exif_delete AFTER DELETE ON exif
BEGIN UPDATE assets SET camera_read = 0 WHERE id = OLD.asset_id AND camera_read <> 0; END;
CREATE TRIGGER assets_camera_id_update AFTER UPDATE OF id ON assets
BEGIN UPDATE assets SET camera_read = 0 WHERE id = NEW.id AND camera_read <> 0; END;
)";

// The places group counts live assets per place by walking this index, and lower-cases each
// place once instead of once per asset.
constexpr std::string_view kLivePlaceIndex = R"(
CREATE INDEX idx_assets_live_place ON assets(place) WHERE deleted_at IS NULL AND place IS NOT NULL;
)";

// The library statistics read one row kept by triggers instead of counting and summing every
// live asset. Sizes that are not integers are counted apart: with any of them live, or with a
// total too large to add exactly (a first sum past 2^53 counts as one unusual size), the reader
// sums the rows as before.
constexpr std::string_view kLiveTotals = R"(
CREATE TABLE live_totals (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    assets INTEGER NOT NULL,
    size_bytes INTEGER NOT NULL,
    unusual_sizes INTEGER NOT NULL
);
INSERT INTO live_totals (id, assets, size_bytes, unusual_sizes)
SELECT 1, COUNT(*), TOTAL(CASE WHEN typeof(size_bytes) = 'integer' THEN size_bytes END),
       COUNT(CASE WHEN typeof(size_bytes) NOT IN ('integer', 'null') THEN 1 END)
FROM assets WHERE deleted_at IS NULL;
UPDATE live_totals SET unusual_sizes = unusual_sizes + 1 WHERE abs(size_bytes) >= 9.0e15;
CREATE TRIGGER live_totals_insert AFTER INSERT ON assets WHEN NEW.deleted_at IS NULL
BEGIN
  UPDATE live_totals SET assets = assets + 1,
      size_bytes = size_bytes + iif(typeof(NEW.size_bytes) = 'integer', NEW.size_bytes, 0),
      unusual_sizes = unusual_sizes + (typeof(NEW.size_bytes) NOT IN ('integer', 'null'))
  WHERE id = 1;
END;
CREATE TRIGGER live_totals_delete AFTER DELETE ON assets WHEN OLD.deleted_at IS NULL
BEGIN
  UPDATE live_totals SET assets = assets - 1,
      size_bytes = size_bytes - iif(typeof(OLD.size_bytes) = 'integer', OLD.size_bytes, 0),
      unusual_sizes = unusual_sizes - (typeof(OLD.size_bytes) NOT IN ('integer', 'null'))
  WHERE id = 1;
END;
CREATE TRIGGER live_totals_update AFTER UPDATE OF deleted_at, size_bytes ON assets
WHEN OLD.deleted_at IS NULL OR NEW.deleted_at IS NULL
BEGIN
  UPDATE live_totals SET
      assets = assets - (OLD.deleted_at IS NULL) + (NEW.deleted_at IS NULL),
      size_bytes = size_bytes
          - iif(OLD.deleted_at IS NULL AND typeof(OLD.size_bytes) = 'integer', OLD.size_bytes, 0)
          + iif(NEW.deleted_at IS NULL AND typeof(NEW.size_bytes) = 'integer', NEW.size_bytes, 0),
      unusual_sizes = unusual_sizes
          - (OLD.deleted_at IS NULL AND typeof(OLD.size_bytes) NOT IN ('integer', 'null'))
          + (NEW.deleted_at IS NULL AND typeof(NEW.size_bytes) NOT IN ('integer', 'null'))
  WHERE id = 1;
END;
)";

// The search ranks matches itself from each entry's token count, which it keeps in memory; this
// log names the entries written since, so the copy is brought up to date instead of read anew.
// The log keeps its last 10 000 changes: a reader that fell further behind reads every count
// again, as it does when the epoch differs (a catalogue made anew, or an index rebuilt in place,
// which must draw a new epoch).
constexpr std::string_view kFtsChanges = R"(
CREATE TABLE assets_fts_epoch (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    epoch BLOB NOT NULL
);
INSERT INTO assets_fts_epoch (id, epoch) VALUES (1, randomblob(16));
CREATE TABLE assets_fts_changes (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    fts_rowid INTEGER NOT NULL
);
CREATE TRIGGER assets_fts_changes_insert AFTER INSERT ON assets_fts_map
BEGIN
  INSERT INTO assets_fts_changes (fts_rowid) VALUES (NEW.fts_rowid);
  DELETE FROM assets_fts_changes WHERE seq <= (SELECT MAX(seq) FROM assets_fts_changes) - 10000;
END;
CREATE TRIGGER assets_fts_changes_update AFTER UPDATE ON assets_fts_map
BEGIN
  INSERT INTO assets_fts_changes (fts_rowid) VALUES (OLD.fts_rowid);
  INSERT INTO assets_fts_changes (fts_rowid) SELECT NEW.fts_rowid WHERE NEW.fts_rowid IS NOT OLD.fts_rowid;
  DELETE FROM assets_fts_changes WHERE seq <= (SELECT MAX(seq) FROM assets_fts_changes) - 10000;
END;
CREATE TRIGGER assets_fts_changes_delete AFTER DELETE ON assets_fts_map
BEGIN
  INSERT INTO assets_fts_changes (fts_rowid) VALUES (OLD.fts_rowid);
  DELETE FROM assets_fts_changes WHERE seq <= (SELECT MAX(seq) FROM assets_fts_changes) - 10000;
END;
)";

// The albums group of a search lists each matching album with its present members that name an
// asset; these counts are kept by triggers, so a keystroke reads them instead of joining every
// member to the assets. (Hashes are unique among assets, so a member names at most one.)
constexpr std::string_view kAlbumAssetCounts = R"(
CREATE INDEX idx_album_members_hash ON album_members(asset_hash) WHERE present = 1;
CREATE TABLE album_asset_counts (
    album_id TEXT PRIMARY KEY,
    assets INTEGER NOT NULL
);
INSERT INTO album_asset_counts (album_id, assets)
SELECT m.album_id, COUNT(*) FROM album_members m JOIN assets a ON a.original_hash = m.asset_hash
WHERE m.present = 1 GROUP BY m.album_id;
CREATE TRIGGER album_asset_counts_member_insert AFTER INSERT ON album_members
WHEN NEW.present = 1 AND EXISTS (SELECT 1 FROM assets WHERE original_hash = NEW.asset_hash)
BEGIN
  INSERT INTO album_asset_counts (album_id, assets) VALUES (NEW.album_id, 1)
  ON CONFLICT (album_id) DO UPDATE SET assets = assets + 1;
END;
CREATE TRIGGER album_asset_counts_member_delete AFTER DELETE ON album_members
WHEN OLD.present = 1 AND EXISTS (SELECT 1 FROM assets WHERE original_hash = OLD.asset_hash)
BEGIN
  UPDATE album_asset_counts SET assets = assets - 1 WHERE album_id = OLD.album_id;
END;
CREATE TRIGGER album_asset_counts_member_update AFTER UPDATE OF album_id, asset_hash, present ON album_members
BEGIN
  UPDATE album_asset_counts SET assets = assets - 1 WHERE album_id = OLD.album_id
  AND OLD.present = 1 AND EXISTS (SELECT 1 FROM assets WHERE original_hash = OLD.asset_hash);
  INSERT INTO album_asset_counts (album_id, assets)
  SELECT NEW.album_id, 1 WHERE NEW.present = 1 AND EXISTS (SELECT 1 FROM assets WHERE original_hash = NEW.asset_hash)
  ON CONFLICT (album_id) DO UPDATE SET assets = assets + 1;
END;
CREATE TRIGGER album_asset_counts_asset_insert AFTER INSERT ON assets
BEGIN
  INSERT INTO album_asset_counts (album_id, assets)
  SELECT album_id, 1 FROM album_members WHERE asset_hash = NEW.original_hash AND present = 1
  ON CONFLICT (album_id) DO UPDATE SET assets = assets + 1;
END;
CREATE TRIGGER album_asset_counts_asset_delete AFTER DELETE ON assets
BEGIN
  UPDATE album_asset_counts SET assets = assets - 1
  WHERE album_id IN (SELECT album_id FROM album_members WHERE asset_hash = OLD.original_hash AND present = 1);
END;
CREATE TRIGGER album_asset_counts_asset_hash AFTER UPDATE OF original_hash ON assets
WHEN OLD.original_hash IS NOT NEW.original_hash
BEGIN
  UPDATE album_asset_counts SET assets = assets - 1
  WHERE album_id IN (SELECT album_id FROM album_members WHERE asset_hash = OLD.original_hash AND present = 1);
  INSERT INTO album_asset_counts (album_id, assets)
  SELECT album_id, 1 FROM album_members WHERE asset_hash = NEW.original_hash AND present = 1
  ON CONFLICT (album_id) DO UPDATE SET assets = assets + 1;
END;
)";

// The places group of a search lists places with their numbers of live assets; the numbers are
// kept by triggers, so a keystroke reads them instead of counting every located asset (through
// the index that served that count, dropped here).
constexpr std::string_view kPlaceLiveCounts = R"(
DROP INDEX idx_assets_live_place;
CREATE TABLE place_live_counts (
    place TEXT PRIMARY KEY,
    assets INTEGER NOT NULL
);
INSERT INTO place_live_counts (place, assets)
SELECT place, COUNT(*) FROM assets WHERE place IS NOT NULL AND deleted_at IS NULL GROUP BY place;
CREATE TRIGGER place_live_counts_insert AFTER INSERT ON assets
WHEN NEW.deleted_at IS NULL AND NEW.place IS NOT NULL
BEGIN
  INSERT INTO place_live_counts (place, assets) VALUES (NEW.place, 1)
  ON CONFLICT (place) DO UPDATE SET assets = assets + 1;
END;
CREATE TRIGGER place_live_counts_delete AFTER DELETE ON assets
WHEN OLD.deleted_at IS NULL AND OLD.place IS NOT NULL
BEGIN
  UPDATE place_live_counts SET assets = assets - 1 WHERE place = OLD.place;
END;
CREATE TRIGGER place_live_counts_update AFTER UPDATE OF place, deleted_at ON assets
BEGIN
  UPDATE place_live_counts SET assets = assets - 1
  WHERE place = OLD.place AND OLD.deleted_at IS NULL AND OLD.place IS NOT NULL;
  INSERT INTO place_live_counts (place, assets)
  SELECT NEW.place, 1 WHERE NEW.deleted_at IS NULL AND NEW.place IS NOT NULL
  ON CONFLICT (place) DO UPDATE SET assets = assets + 1;
END;
)";

// Search lists the matches of a short prefix per keystroke. Without prefix entries the index
// merges the lists of every term that starts with it, in full, before it can skip to a rowid,
// so the listing cannot be shared among connections; with them a prefix of up to six characters
// is one list. Matches and ranks are the same. The index is refilled from the verbatim map and
// the kept entry sizes are read again. Many matches of one rank are picked in id order by
// walking the map by id, which the second index serves without reading the map's rows.
constexpr std::string_view kFtsPrefixes = R"(
CREATE INDEX idx_assets_fts_map_id_rowid ON assets_fts_map(asset_id, fts_rowid);
DROP TABLE assets_fts;
CREATE VIRTUAL TABLE assets_fts USING fts5(
    filename, place, exif_text, person_names, ocr_text, tag_text,
    content = '', tokenize = 'unicode61', prefix = '1 2 3 4 5 6'
);
INSERT INTO assets_fts (rowid, filename, place, exif_text, person_names, ocr_text, tag_text)
    SELECT fts_rowid, filename, place, exif_text, person_names, ocr_text, tag_text
    FROM assets_fts_map;
UPDATE assets_fts_epoch SET epoch = randomblob(16);
)";

// The trash window of an asset that another computer trashed counts from when this computer
// received it, not only from the stored time, which comes from the other computer's clock. The
// entity is the operation log's key of the asset, so a receipt can come before the asset's row.
constexpr std::string_view kTrashReceived = R"(
CREATE TABLE trash_received (
    entity TEXT PRIMARY KEY,
    received_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TRIGGER trash_received_asset_delete AFTER DELETE ON assets
BEGIN
  DELETE FROM trash_received WHERE entity = 'asset:' || lower(hex(OLD.original_hash));
END;
)";

// The few assets that reads at every open, every start of the page and every batch of a scan
// look for, each kept in imported order; without them each read goes through the whole assets
// table (at a million assets: 0.2 s in every open, 0.6 s at every start of the page, and up to
// 0.5 s for faces, 0.5 s for text and 3.7 s for tags in each batch of 32 photos a scan takes).
// The readers name them, so that a condition that no longer matches fails loudly.
constexpr std::string_view kWaitingReads = R"(
CREATE INDEX idx_assets_size_unknown ON assets(id) WHERE width IS NULL OR height IS NULL;
CREATE INDEX idx_assets_live_videos ON assets(imported_at DESC, id) WHERE kind = 'video' AND deleted_at IS NULL;
CREATE INDEX idx_assets_faces_waiting ON assets(imported_at) WHERE face_scan_status = 'pending' AND deleted_at IS NULL;
CREATE INDEX idx_assets_ocr_waiting ON assets(imported_at)
    WHERE ocr_status = 'pending' AND kind IN ('photo', 'live_photo') AND deleted_at IS NULL AND missing_since IS NULL;
CREATE INDEX idx_assets_tags_waiting ON assets(imported_at)
    WHERE tag_status = 'pending' AND kind IN ('photo', 'live_photo', 'video') AND deleted_at IS NULL
      AND missing_since IS NULL;
)";

// The map's located live assets in grid order, with their coordinates: it read every live asset
// to find them (at a million assets, 0.8 to 2.2 s for a library without one located photo).
constexpr std::string_view kLocatedReads = R"(
CREATE INDEX idx_assets_live_located ON assets(capture_time DESC, id, latitude, longitude)
    WHERE deleted_at IS NULL AND latitude IS NOT NULL AND longitude IS NOT NULL;
)";

// The located assets without a place, which the place backfill looks for at every housekeeping:
// those of catalogues made before places were found at import, and those no place is found for.
constexpr std::string_view kPlaceReads = R"(
CREATE INDEX idx_assets_place_unread ON assets(id)
    WHERE place IS NULL AND latitude IS NOT NULL AND longitude IS NOT NULL;
)";

// A camera RAW whose image data the RAW bridge found missing, cut short or corrupt, shown by its
// embedded preview: the information panel says so. Each computer finds it as it imports.
constexpr std::string_view kRawDataDamaged = R"(
ALTER TABLE assets ADD COLUMN raw_data_damaged INTEGER NOT NULL DEFAULT 0;
)";

constexpr std::array<db::Migration, 35> kMigrations{{
    {1, "core schema", kCoreSchema},
    {2, "assets thumbs", kAssetsThumbs},
    {3, "faces people", kFacesPeople},
    {4, "face embeddings", kFaceEmbeddings},
    {5, "drop faces confirmed", kDropFacesConfirmed},
    {6, "albums phase8", kAlbumsPhase8},
    {7, "faces assigned by user", kFacesAssignedByUser},
    {8, "assets imported at index", kAssetsImportedAtIndex},
    {9, "asset media types", kAssetMediaTypes},
    {10, "assets fs sync", kAssetsFsSync},
    {11, "repend tall panoramas", kRependTallPanoramas},
    {12, "ocr", kOcr},
    {13, "tags", kTags},
    {14, "op log", kOpLog},
    {15, "op log intent", kOpLogIntent},
    {16, "library root", kLibraryRoot},
    {17, "derived", kDerived},
    {18, "added paths", kAddedPaths},
    {19, "removed paths", kRemovedPaths},
    {20, "faces asset index", kFacesAssetIndex},
    {21, "read indexes", kReadIndexes},
    {22, "thumb record index", kThumbRecordIndex},
    {23, "rule reads", kRuleReads},
    {24, "asset camera", kAssetCamera},
    {25, "live place index", kLivePlaceIndex},
    {26, "live totals", kLiveTotals},
    {27, "fts changes", kFtsChanges},
    {28, "album asset counts", kAlbumAssetCounts},
    {29, "place live counts", kPlaceLiveCounts},
    {30, "fts prefixes", kFtsPrefixes},
    {31, "trash received", kTrashReceived},
    {32, "waiting reads", kWaitingReads},
    {33, "located reads", kLocatedReads},
    {34, "place reads", kPlaceReads},
    {35, "raw data damaged", kRawDataDamaged},
}};

}  // namespace

std::span<const db::Migration> catalog_migrations() { return kMigrations; }

}  // namespace quillory
