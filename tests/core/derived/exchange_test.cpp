// Two computers on one library folder: what one publishes, the other takes over.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>

#include "core/compute/task.h"
#include "core/derived/artifact.h"
#include "core/derived/artifact_check.h"
#include "core/derived/export.h"
#include "core/derived/generation.h"
#include "core/derived/ingest.h"
#include "core/derived/rows.h"
#include "core/derived/share.h"
#include "core/derived/tag_vectors.h"
#include "core/library/device_settings.h"
#include "core/oplog/oplog.h"
#include "platform/files.h"
#include "tests/core/derived/derived_fixture.h"
#include "tests/support/captured_log.h"
#include "tests/support/without_read_override.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::CapturedLog;
using testing::DerivedTest;
using testing::exec_ok;
using testing::hash_of;

// The labels the tests' tag results may carry, as the tag module's check would have them.
std::optional<std::string> test_vocabulary_check(const TagsArtifact& artifact) {
  for (const ArtifactTag& tag : artifact.tags) {
    if (tag.label_id != "beach" && tag.label_id != "dog") return "the label " + tag.label_id + " is not known";
  }
  return std::nullopt;
}

class ExchangeTest : public DerivedTest {
 protected:
  void SetUp() override {
    CapturedLog::instance().take();
    artifact_tag_check_install(&test_vocabulary_check);
    first_ = open_computer("first");
    second_ = open_computer("second");
    // Both computers' tags are scores against the same label vectors.
    record_vectors(*first_, "vectors-1");
    record_vectors(*second_, "vectors-1");
  }
  static void record_vectors(const Library& library, const std::string& version) {
    ASSERT_TRUE(device_setting_set(*library.device_settings, kTagVectorsSetting, Json(version)));
  }
  void TearDown() override { artifact_tag_check_install(nullptr); }

  // An asset with every kind computed: two faces (one assigned to a person), two text lines,
  // a tag, a media type.
  static Uuid computed_asset(const Library& library, const ContentHash& hash) {
    const Uuid asset = insert_asset(library, hash);
    const std::string id = asset.to_string();
    const std::string person = Uuid::new_v4().to_string();
    exec(library, "UPDATE assets SET face_scan_status = 'scanned', ocr_status = 'scanned', tag_status = 'tagged', "
                  "media_type_scan_status = 'scanned' WHERE id = '" + id + "'");
    exec(library, "INSERT INTO people (id) VALUES ('" + person + "')");
    const std::string face = Uuid::new_v4().to_string();
    exec(library, "INSERT INTO faces (id, asset_id, bbox_x, bbox_y, bbox_w, bbox_h, quality, person_id) VALUES ('" +
                      face + "', '" + id + "', 0.1, 0.2, 0.3, 0.4, 0.9, '" + person + "'), ('" +
                      Uuid::new_v4().to_string() + "', '" + id + "', 0.5, 0.5, 0.1, 0.1, NULL, NULL)");
    exec(library, "INSERT INTO face_embeddings (face_id, embedding, dim) SELECT id, zeroblob(2048), 512 FROM faces "
                  "WHERE asset_id = '" + id + "'");
    exec(library, "INSERT INTO asset_ocr (asset_id, source_w, source_h, scanned_at) VALUES ('" + id + "', 800, 600, 1)");
    exec(library, "INSERT INTO asset_texts (asset_id, line_index, text, confidence, quad_json) VALUES ('" + id +
                      "', 0, 'hello', 0.9, '[0]'), ('" + id + "', 1, 'world', 0.8, '[1]')");
    exec(library, "INSERT INTO asset_tags (asset_id, label_id, probability) VALUES ('" + id + "', 'beach', 0.7)");
    exec(library, "INSERT INTO asset_media_types (asset_id, media_type) VALUES ('" + id + "', 'selfie')");
    return asset;
  }

  static Artifact rows_of(const Library& library, DerivedKind kind, const Uuid& asset) {
    auto connection = library.pool.acquire();
    EXPECT_TRUE(connection);
    auto artifact = artifact_from_rows(**connection, kind, asset, ArtifactOutcome::Done);
    EXPECT_TRUE(artifact) << (artifact ? "" : artifact.error().message());
    return artifact ? *artifact : Artifact{};
  }
  static std::int64_t marks(const Library& library, DerivedKind kind) {
    return count(library, "SELECT COUNT(*) FROM derived_exports WHERE kind = '" +
                              std::string(derived_kind_name(kind)) + "'");
  }
  static std::string journaled(const Library& library) {
    return texts(library, "SELECT op_json FROM sync_outbox WHERE op_json LIKE '%artifacts_written%' ORDER BY id");
  }

  static ExportCounts exported(const LibraryHandle& library, DerivedKind kind) {
    auto counts = block_on(derived_export_pending(library, kind));
    EXPECT_TRUE(counts && *counts) << (counts && !*counts ? counts->error().message() : "");
    return counts && *counts ? **counts : ExportCounts{};
  }
  static IngestCounts ingested(const LibraryHandle& library, DerivedKind kind) {
    auto counts = block_on(derived_ingest(library, kind));
    EXPECT_TRUE(counts && *counts) << (counts && !*counts ? counts->error().message() : "");
    return counts && *counts ? **counts : IngestCounts{};
  }

  LibraryHandle first_;
  LibraryHandle second_;
};

TEST_F(ExchangeTest, WhatOneComputerPublishesTheOtherTakesOver) {
  const Uuid here = computed_asset(*first_, hash_of(1));
  const Uuid there = insert_asset(*second_, hash_of(1));
  for (DerivedKind kind : kDerivedKinds) EXPECT_EQ(exported(first_, kind), (ExportCounts{1, 0}));
  EXPECT_EQ(count(*first_, "SELECT COUNT(*) FROM sync_outbox WHERE op_json LIKE '%artifacts_written%'"), 4);

  for (DerivedKind kind : kDerivedKinds) {
    EXPECT_EQ(ingested(second_, kind), (IngestCounts{1, 0}));
    EXPECT_EQ(rows_of(*second_, kind, there), rows_of(*first_, kind, here)) << derived_kind_name(kind);
  }
  EXPECT_EQ(status_of(*second_, there, "face_scan_status"), "scanned");
  EXPECT_EQ(status_of(*second_, there, "tag_status"), "tagged");
  EXPECT_EQ(texts(*second_, "SELECT ocr_text || '|' || tag_text FROM assets_fts_map"), "hello\nworld|");
  EXPECT_EQ(count(*second_, "SELECT COUNT(*) FROM people"), 1);

  // Taken over means marked: the second computer offers none of it back, and a second ingest
  // finds nothing pending.
  for (DerivedKind kind : kDerivedKinds) {
    EXPECT_EQ(exported(second_, kind), (ExportCounts{0, 0}));
    EXPECT_EQ(ingested(second_, kind), (IngestCounts{0, 0}));
  }
  EXPECT_EQ(journaled(*second_), "");
}

TEST_F(ExchangeTest, AnArtifactWaitsForItsAssetToArrive) {
  computed_asset(*first_, hash_of(2));
  EXPECT_EQ(exported(first_, DerivedKind::Ocr), (ExportCounts{1, 0}));
  EXPECT_EQ(ingested(second_, DerivedKind::Ocr), (IngestCounts{0, 0}));  // nothing here to give it to

  const Uuid later = insert_asset(*second_, hash_of(2));
  const Uuid other = insert_asset(*second_, hash_of(3));  // no artifact: stays pending
  EXPECT_EQ(ingested(second_, DerivedKind::Ocr), (IngestCounts{1, 0}));
  EXPECT_EQ(status_of(*second_, later, "ocr_status"), "scanned");
  EXPECT_EQ(status_of(*second_, other, "ocr_status"), "pending");
}

TEST_F(ExchangeTest, FacesOfAnOlderGenerationAreNotTakenOver) {
  computed_asset(*first_, hash_of(4));
  const Uuid there = insert_asset(*second_, hash_of(4));
  EXPECT_EQ(exported(first_, DerivedKind::Faces), (ExportCounts{1, 0}));

  // The second computer starts a new generation; its faces now come from the new folder only.
  ASSERT_TRUE(faces_generation_start_new(*second_));
  EXPECT_EQ(ingested(second_, DerivedKind::Faces), (IngestCounts{0, 0}));
  EXPECT_EQ(status_of(*second_, there, "face_scan_status"), "pending");
  EXPECT_EQ(count(*second_, "SELECT COUNT(*) FROM faces"), 0);

  // When the setting reaches the first computer, its old faces go before it exports again.
  const auto generation = faces_generation_read(*second_);
  ASSERT_TRUE(library_setting_set(*first_, "faces_generation", Json(*generation)));
  EXPECT_EQ(exported(first_, DerivedKind::Faces), (ExportCounts{0, 0}));
  EXPECT_EQ(count(*first_, "SELECT COUNT(*) FROM faces"), 0);
  EXPECT_EQ(marks(*first_, DerivedKind::Faces), 0);
  EXPECT_TRUE(fs::exists(root_ / ".quillory/derived/faces/v1"));
  EXPECT_FALSE(fs::exists(root_ / ".quillory/derived/faces" / ("v1." + *generation)));
}

TEST_F(ExchangeTest, ADamagedArtifactIsPassedOverAndChangesNothing) {
  const Uuid asset = computed_asset(*first_, hash_of(5));
  EXPECT_EQ(exported(first_, DerivedKind::Tags), (ExportCounts{1, 0}));
  const fs::path file = artifact_path(derived_kind_dir(*first_, DerivedKind::Tags), hash_of(5));
  const std::string bytes = platform::read_file(file).value();
  const Uuid there = insert_asset(*second_, hash_of(5));
  // The tags file cut short; a media-type artifact where the text of the asset belongs.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 3);
  const fs::path ocr_file = artifact_path(derived_kind_dir(*first_, DerivedKind::Ocr), hash_of(5));
  fs::create_directories(ocr_file.parent_path());
  const auto other_kind = artifact_encode(MediaTypesArtifact{{MediaType::Selfie}});
  std::ofstream(ocr_file, std::ios::binary).write(reinterpret_cast<const char*>(other_kind.data()),
                                                  static_cast<std::streamsize>(other_kind.size()));

  for (DerivedKind kind : {DerivedKind::Tags, DerivedKind::Ocr}) {
    EXPECT_EQ(ingested(second_, kind), (IngestCounts{0, 1}));
    EXPECT_EQ(marks(*second_, kind), 0);
  }
  EXPECT_EQ(status_of(*second_, there, "tag_status"), "pending");
  EXPECT_EQ(count(*second_, "SELECT COUNT(*) FROM asset_tags"), 0);
  EXPECT_EQ(CapturedLog::count(CapturedLog::instance().take(), "derived: skipped an artifact this version cannot read"),
            2U);

  // A computer that computed the asset itself keeps its own rows when the file there is damaged.
  exec(*first_, "DELETE FROM derived_exports");
  EXPECT_EQ(exported(first_, DerivedKind::Tags), (ExportCounts{0, 0}));
  EXPECT_EQ(marks(*first_, DerivedKind::Tags), 1);
  EXPECT_EQ(texts(*first_, "SELECT label_id FROM asset_tags WHERE asset_id = '" + asset.to_string() + "'"), "beach");
  EXPECT_EQ(CapturedLog::count(CapturedLog::instance().take(), "derived: an artifact on the share cannot be read"), 1U);
}

TEST_F(ExchangeTest, TagsMadeWithOtherLabelVectorsAreNotTakenOver) {
  computed_asset(*first_, hash_of(8));
  EXPECT_EQ(exported(first_, DerivedKind::Tags), (ExportCounts{1, 0}));
  const fs::path file = artifact_path(derived_kind_dir(*first_, DerivedKind::Tags), hash_of(8));
  const std::string bytes = platform::read_file(file).value();
  auto published = artifact_decode(DerivedKind::Tags,
                                   std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(published);
  EXPECT_EQ(std::get<TagsArtifact>(*published).vectors, "vectors-1");  // the file names its vectors

  // A computer whose tags are of other vectors, or of none yet, leaves the asset to compute itself.
  const Uuid there = insert_asset(*second_, hash_of(8));
  record_vectors(*second_, "vectors-2");
  const LibraryHandle third = open_computer("third");
  const Uuid on_third = insert_asset(*third, hash_of(8));
  for (const LibraryHandle& library : {second_, third}) {
    EXPECT_EQ(ingested(library, DerivedKind::Tags), (IngestCounts{0, 1}));
    EXPECT_EQ(count(*library, "SELECT COUNT(*) FROM asset_tags"), 0);
    EXPECT_EQ(marks(*library, DerivedKind::Tags), 0);
  }
  EXPECT_EQ(status_of(*second_, there, "tag_status"), "pending");
  EXPECT_EQ(status_of(*third, on_third, "tag_status"), "pending");
  EXPECT_EQ(CapturedLog::count(CapturedLog::instance().take(), "derived: passed over tags made with other label vectors"),
            2U);

  // Once tagged there, its own tags stay rather than be replaced by the first computer's file.
  exec(*second_, "UPDATE assets SET tag_status = 'tagged' WHERE id = '" + there.to_string() + "'");
  exec(*second_, "INSERT INTO asset_tags (asset_id, label_id, probability) VALUES ('" + there.to_string() +
                     "', 'dog', 0.9)");
  EXPECT_EQ(exported(second_, DerivedKind::Tags), (ExportCounts{0, 0}));
  EXPECT_EQ(marks(*second_, DerivedKind::Tags), 1);
  EXPECT_EQ(texts(*second_, "SELECT label_id FROM asset_tags"), "dog");

  // The same vectors again: taken over.
  record_vectors(*third, "vectors-1");
  EXPECT_EQ(ingested(third, DerivedKind::Tags), (IngestCounts{1, 0}));
  EXPECT_EQ(texts(*third, "SELECT label_id FROM asset_tags"), "beach");
}

TEST_F(ExchangeTest, TheFirstToPublishWinsAndTheOtherAdoptsItsRows) {
  const Uuid here = computed_asset(*first_, hash_of(6));
  const Uuid there = computed_asset(*second_, hash_of(6));
  exec(*second_, "UPDATE assets SET face_scan_status = 'decode_failed' WHERE id = '" + there.to_string() + "'");
  EXPECT_EQ(exported(first_, DerivedKind::Faces), (ExportCounts{1, 0}));
  EXPECT_EQ(exported(second_, DerivedKind::Faces), (ExportCounts{0, 1}));
  EXPECT_EQ(rows_of(*second_, DerivedKind::Faces, there), rows_of(*first_, DerivedKind::Faces, here));
  EXPECT_EQ(status_of(*second_, there, "face_scan_status"), "scanned");
  EXPECT_EQ(count(*second_, "SELECT COUNT(*) FROM people"), 1);  // its own person lost its face and went
  EXPECT_EQ(journaled(*second_), "");
}

TEST_F(ExchangeTest, AnAssetThatIsNoLongerPendingOrHasFacesKeepsItsRows) {
  computed_asset(*first_, hash_of(7));
  EXPECT_EQ(exported(first_, DerivedKind::Faces), (ExportCounts{1, 0}));
  const Uuid faced = insert_asset(*second_, hash_of(7));
  exec(*second_, "INSERT INTO faces (id, asset_id) VALUES ('" + Uuid::new_v4().to_string() + "', '" +
                     faced.to_string() + "')");
  EXPECT_EQ(ingested(second_, DerivedKind::Faces), (IngestCounts{0, 0}));
  EXPECT_EQ(count(*second_, "SELECT COUNT(*) FROM faces"), 1);
  EXPECT_EQ(marks(*second_, DerivedKind::Faces), 0);

  exec(*second_, "DELETE FROM faces");
  exec(*second_, "UPDATE assets SET face_scan_status = 'scanned'");
  EXPECT_EQ(block_on(derived_ingest_asset(second_, DerivedKind::Faces, faced)).value().value(), false);
  exec(*second_, "UPDATE assets SET face_scan_status = 'pending'");
  EXPECT_EQ(block_on(derived_ingest_asset(second_, DerivedKind::Faces, faced)).value().value(), true);
  EXPECT_EQ(count(*second_, "SELECT COUNT(*) FROM faces"), 2);
  EXPECT_EQ(block_on(derived_ingest_asset(second_, DerivedKind::Ocr, faced)).value().value(), false);  // no file
}

TEST_F(ExchangeTest, APassGoesOnUntilEveryAssetIsMarked) {
  {
    auto connection = first_->pool.acquire();
    ASSERT_TRUE(connection);
    exec_ok(**connection, "BEGIN");
    for (int i = 0; i < 300; ++i) {
      ContentHash::Bytes bytes{};
      bytes[0] = static_cast<std::uint8_t>(i);
      bytes[1] = static_cast<std::uint8_t>(i >> 8);
      exec_ok(**connection, "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, "
                            "size_bytes, media_type_scan_status) VALUES ('" + Uuid::new_v4().to_string() +
                                "', 'photo', 'p', x'" + ContentHash(bytes).to_hex() + "', 'p', 1, 0, 'scanned')");
    }
    exec_ok(**connection, "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, "
                          "size_bytes, media_type_scan_status) VALUES ('" + Uuid::new_v4().to_string() +
                              "', 'photo', 'p', x'0102', 'p', 1, 0, 'scanned')");  // not a content hash
    exec_ok(**connection, "COMMIT");
  }
  EXPECT_EQ(exported(first_, DerivedKind::MediaTypes), (ExportCounts{300, 0}));
  EXPECT_EQ(count(*first_, "SELECT COUNT(*) FROM sync_outbox WHERE op_json LIKE '%artifacts_written%'"), 1);
  EXPECT_NE(journaled(*first_).find("\"value\":300"), std::string::npos) << journaled(*first_);
  EXPECT_EQ(artifact_hashes_list(derived_kind_dir(*first_, DerivedKind::MediaTypes)).value().size(), 300U);
}

TEST_F(ExchangeTest, AFailingAssetEndsThePassWithoutAJournal) {
  for (std::uint8_t seed : {10, 11, 12}) computed_asset(*first_, hash_of(seed));
  exec(*first_, "DELETE FROM face_embeddings WHERE face_id IN (SELECT id FROM faces WHERE quality IS NULL)");
  exec(*first_, "UPDATE faces SET id = 'not-a-uuid' WHERE quality IS NULL AND asset_id = "
                "(SELECT id FROM assets WHERE original_hash = x'" + hash_of(11).to_hex() + "')");
  auto counts = block_on(derived_export_pending(first_, DerivedKind::Faces));
  ASSERT_TRUE(counts);
  ASSERT_FALSE(*counts);
  EXPECT_EQ(static_cast<std::size_t>(marks(*first_, DerivedKind::Faces)),
            artifact_hashes_list(derived_kind_dir(*first_, DerivedKind::Faces)).value().size());
  EXPECT_EQ(journaled(*first_), "");
}

TEST_F(ExchangeTest, ListedAssetsAreExportedOnlyWhenFinal) {
  const Uuid done = computed_asset(*first_, hash_of(20));
  const Uuid pending = insert_asset(*first_, hash_of(21));
  auto counts = block_on(derived_export_assets(first_, DerivedKind::MediaTypes, {pending, done, Uuid::new_v4()}));
  ASSERT_TRUE(counts && *counts);
  EXPECT_EQ(**counts, (ExportCounts{1, 0}));
  // Listed again, the marked asset finds its own file and takes it over.
  counts = block_on(derived_export_assets(first_, DerivedKind::MediaTypes, {done}));
  EXPECT_EQ(counts.value().value(), (ExportCounts{0, 1}));
}

// Files a reader cannot take beside the others: under a name the writer never gives (upper-case
// digits, another shard's folder) they are not listed, and one the share will not give now
// ("permission denied") is passed over with one warning and read at a later pass. None holds
// back the others.
TEST_F(ExchangeTest, AFileThatCannotBeReadHoldsBackNoOther) {
  const fs::path dir = derived_kind_dir(*first_, DerivedKind::Ocr);
  for (std::uint8_t seed = 1; seed <= 4; ++seed) computed_asset(*first_, hash_of(seed));
  EXPECT_EQ(exported(first_, DerivedKind::Ocr), (ExportCounts{4, 0}));
  std::vector<Uuid> there;
  for (std::uint8_t seed : {1, 2, 3, 4, 0xAB, 6}) there.push_back(insert_asset(*second_, hash_of(seed)));
  const std::string bytes = platform::read_file(artifact_path(dir, hash_of(1))).value();
  std::string upper = hash_of(0xAB).to_hex();
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  fs::create_directories(dir / "ab");
  std::ofstream(dir / "ab" / (upper + ".cbor"), std::ios::binary) << bytes;
  fs::create_directories(dir / "00");
  std::ofstream(dir / "00" / (hash_of(6).to_hex() + ".cbor"), std::ios::binary) << bytes;
  const fs::path denied = artifact_path(dir, hash_of(2));
  fs::permissions(denied, fs::perms::none);

  {
    testing::WithoutReadOverride unprivileged;
    const auto counts = derived_ingest_blocking(*second_, DerivedKind::Ocr);
    ASSERT_TRUE(counts) << counts.error().message();
    EXPECT_EQ(*counts, (IngestCounts{3, 1}));
  }
  const auto lines = CapturedLog::instance().take();
  EXPECT_EQ(CapturedLog::count(lines, "derived: an artifact could not be read, it is tried again later"), 1u);
  EXPECT_EQ(status_of(*second_, there[1], "ocr_status"), "pending");
  for (std::size_t i : {4, 5}) EXPECT_EQ(status_of(*second_, there[i], "ocr_status"), "pending") << i;

  fs::permissions(denied, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ingested(second_, DerivedKind::Ocr), (IngestCounts{1, 0}));
  EXPECT_EQ(status_of(*second_, there[1], "ocr_status"), "scanned");
}

// Results this computer's own passes could not have made are not taken over, each passed over
// like an unreadable file; the computer that made its own keeps them.
TEST_F(ExchangeTest, ResultsOutsideWhatThePassesMakeAreRefused) {
  const auto face = [](std::size_t values, std::array<double, 4> bbox = {0.1, 0.1, 0.2, 0.2},
                       std::optional<double> quality = 0.9) {
    ArtifactFace made{Uuid::new_v4(), bbox, quality, std::nullopt, false, std::vector<float>(values, 0.01f)};
    return Artifact(FacesArtifact{ArtifactOutcome::Done, {made}});
  };
  const auto line = [](std::string text, double confidence, std::string quad = "[[0,0],[1,0],[1,1],[0,1]]") {
    return Artifact(OcrArtifact{ArtifactOutcome::Done, {10, 10}, {{std::move(text), confidence, std::move(quad)}}});
  };
  const auto tags = [](std::string label, double probability, std::string text = "Beach") {
    return Artifact(TagsArtifact{ArtifactOutcome::Done, {{std::move(label), probability}}, std::move(text), "vectors-1"});
  };
  const struct {
    std::string what;
    Artifact artifact;
  } cases[] = {
      {"an empty embedding", face(0)},
      {"an embedding of one value", face(1)},
      {"an embedding longer than the embedder's", face(kFaceEmbeddingValues + 1)},
      {"a box beyond the photo", face(kFaceEmbeddingValues, {0.1, 0.1, 1.5, 0.2})},
      {"a negative quality", face(kFaceEmbeddingValues, {0.1, 0.1, 0.2, 0.2}, -1.0)},
      {"a confidence above 1", line("total", 2.0)},
      {"a line longer than a line can be", line(std::string(kOcrLineTextMaxBytes + 1, 'x'), 0.9)},
      {"a quadrilateral of a kilobyte", line("total", 0.9, std::string(kOcrQuadMaxBytes + 1, '1'))},
      {"a label the vocabulary lacks", tags("evil-label", 0.5)},
      {"a label of 100,000 characters", tags(std::string(100'000, 'a'), 0.5)},
      {"a probability of 1e308", tags("beach", 1e308)},
      {"a probability of -5", tags("beach", -5)},
      {"a tag text of more than 64 KiB", tags("beach", 0.5, std::string(kTagSearchTextMaxBytes + 1, 'w'))},
  };
  std::uint8_t seed = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DerivedKind kind = artifact_kind(c.artifact);
    const auto bytes = artifact_encode(c.artifact);
    ASSERT_TRUE(artifact_write(derived_kind_dir(*first_, kind), hash_of(++seed),
                               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    const Uuid asset = insert_asset(*second_, hash_of(seed));
    EXPECT_EQ(ingested(second_, kind), (IngestCounts{0, 1}));
    EXPECT_EQ(status_of(*second_, asset, derived_status_column(kind)), "pending");
    EXPECT_EQ(marks(*second_, kind), 0);
    const auto lines = CapturedLog::instance().take();
    EXPECT_EQ(CapturedLog::count(lines, "derived: skipped an artifact this version cannot read error=not taken over"), 1u);
    exec(*second_, "DELETE FROM assets");
  }
  EXPECT_EQ(count(*second_, "SELECT (SELECT COUNT(*) FROM faces) + (SELECT COUNT(*) FROM asset_texts) + "
                            "(SELECT COUNT(*) FROM asset_tags)"), 0);

  // Found where its own result should go, a refused file leaves this computer's rows in place.
  const Uuid own = computed_asset(*first_, hash_of(++seed));
  const auto bytes = artifact_encode(tags("evil-label", 0.5));
  ASSERT_TRUE(artifact_write(derived_kind_dir(*first_, DerivedKind::Tags), hash_of(seed),
                             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  EXPECT_EQ(exported(first_, DerivedKind::Tags), (ExportCounts{0, 0}));
  EXPECT_EQ(texts(*first_, "SELECT label_id FROM asset_tags WHERE asset_id = '" + own.to_string() + "'"), "beach");
  EXPECT_EQ(marks(*first_, DerivedKind::Tags), 1);
}

// Nothing published for a kind: the pending assets are not read at all (a catalogue never
// scanned may hold a million). Shown by a pending row that fails the ingest when it is read.
TEST_F(ExchangeTest, WithNothingListedThePendingAssetsAreNotRead) {
  computed_asset(*first_, hash_of(60));
  insert_asset(*second_, hash_of(60));
  exec(*second_, "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, size_bytes) "
                 "VALUES ('not-a-uuid', 'photo', 'p/odd.jpg', x'" + hash_of(61).to_hex() + "', 'odd.jpg', 1, 0)");
  const fs::path dir = derived_kind_dir(*second_, DerivedKind::Ocr);
  EXPECT_EQ(ingested(second_, DerivedKind::Ocr), (IngestCounts{0, 0}));  // no kind folder
  fs::create_directories(dir / "3c");
  std::ofstream(dir / "3c" / "notes.txt") << "no artifact";
  EXPECT_EQ(ingested(second_, DerivedKind::Ocr), (IngestCounts{0, 0}));  // a folder that lists nothing

  EXPECT_EQ(exported(first_, DerivedKind::Ocr), (ExportCounts{1, 0}));
  const auto failed = block_on(derived_ingest(second_, DerivedKind::Ocr));
  ASSERT_TRUE(failed);
  ASSERT_FALSE(*failed) << "listed, the pending rows are read";
  EXPECT_NE(failed->error().message().find("not-a-uuid"), std::string::npos) << failed->error().message();
  exec(*second_, "DELETE FROM assets WHERE id = 'not-a-uuid'");
  EXPECT_EQ(ingested(second_, DerivedKind::Ocr), (IngestCounts{1, 0}));
}

}  // namespace
}  // namespace quillory
