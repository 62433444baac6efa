// Three computers on one library folder exchange machine-learning results while things go wrong:
// one publishes a text result with a number that is not finite, one purges a photo with faces
// and imports it again, one merges two people while its face pass is between clustering and
// writing. Once every computer has taken over what the others published and pulled their
// operations, all hold the same people, faces, texts and tags, and no asset is left waiting.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "core/compute/task.h"
#include "core/derived/artifact_check.h"
#include "core/derived/export.h"
#include "core/derived/ingest.h"
#include "core/derived/ml_pass.h"
#include "core/derived/share.h"
#include "core/derived/tag_vectors.h"
#include "core/faces/face_scan_job.h"
#include "core/faces/face_scan_rows.h"
#include "core/people/catalog/person_edits.h"
#include "core/assets/asset_purge.h"
#include "core/sync/exchange/exchange.h"
#include "core/sync/exchange/outbox_writer.h"
#include "core/sync/exchange/segment_reader.h"
#include "core/tags/tag_exchange.h"
#include "tests/core/derived/derived_fixture.h"

namespace quillory {
namespace {

using testing::hash_of;

// A unit embedding along axis 0 (`along` of it) with the rest on axis `side`.
std::vector<float> embedding_near_axis0(float along, std::size_t side) {
  std::vector<float> v(512, 0.0f);
  v[0] = along;
  v[side] = std::sqrt(1.0f - along * along);
  return v;
}

std::vector<float> axis(std::size_t i) {
  std::vector<float> v(512, 0.0f);
  v[i] = 1.0f;
  return v;
}

class MlConvergence : public testing::DerivedTest {
 protected:
  // Tag results are taken over as the program takes them, by the tag module's check.
  void SetUp() override {
    tag_results_check_install();
    for (const char* name : {"a", "b", "c"}) computers_.push_back(open_computer(name));
    for (const LibraryHandle& computer : computers_) {
      for (std::uint8_t seed = 1; seed <= 5; ++seed) insert_asset(*computer, hash_of(seed));
      // One program on every computer: its tags are of the same label vectors (its open records them).
      ASSERT_TRUE(device_setting_set(*computer->device_settings, kTagVectorsSetting, Json("vectors-1")));
    }
  }
  void TearDown() override { artifact_tag_check_install(nullptr); }

  static std::string asset_of(const Library& library, std::uint8_t seed) {
    return texts(library, "SELECT id FROM assets WHERE original_hash = x'" + hash_of(seed).to_hex() + "'");
  }

  // What the face pass does with a photo's faces: store them, offer them to the clusterer
  // seeded from the catalogue, and (unless the caller writes later) write its decisions.
  static std::shared_ptr<faces::SharedClusterer> faces_found(const Library& library, std::uint8_t seed,
                                                             const std::vector<std::vector<float>>& embeddings) {
    auto clusterer = std::make_shared<faces::SharedClusterer>();
    auto connection = library.pool.acquire().value();
    const auto anchors = faces::face_seed_anchors(*connection);
    EXPECT_TRUE(anchors);
    for (const faces::ClusterAnchor& anchor : anchors.value()) faces::clusterer_add_anchor(clusterer->clusterer, anchor);
    std::vector<faces::DetectedFace> found;
    for (const auto& embedding : embeddings) found.push_back({embedding, Uuid::new_v4(), 0.1, 0.1, 0.2, 0.2, 0.9f});
    const Uuid asset = Uuid::parse(asset_of(library, seed)).value();
    EXPECT_TRUE(faces::face_photo_store(*connection, asset, found, 1).value());
    for (const auto& face : found) EXPECT_TRUE(faces::clusterer_add(clusterer->clusterer, face.id, face.embedding));
    return clusterer;
  }
  static void clusters_written(const Library& library, const std::shared_ptr<faces::SharedClusterer>& clusterer) {
    auto written = block_on(faces::face_clusters_persist(library.pool, clusterer, 1));
    ASSERT_TRUE(written.has_value() && *written) << (written && !*written ? written->error().display() : "");
  }
  static void text_found(const Library& library, std::uint8_t seed) {
    const std::string id = asset_of(library, seed);
    exec(library, "INSERT INTO asset_ocr (asset_id, source_w, source_h, scanned_at) VALUES ('" + id + "', 64, 48, 1)");
    exec(library, "INSERT INTO asset_texts (asset_id, line_index, text, confidence, quad_json) VALUES ('" + id +
                      "', 0, 'hello', 0.9, '[0,0,1,0,1,1,0,1]')");
    exec(library, "UPDATE assets SET ocr_status = 'scanned' WHERE id = '" + id + "'");
  }
  static void tags_found(const Library& library, std::uint8_t seed) {
    const std::string id = asset_of(library, seed);
    exec(library, "INSERT INTO asset_tags (asset_id, label_id, probability) VALUES ('" + id + "', 'beach', 0.7)");
    exec(library, "UPDATE assets SET tag_status = 'tagged' WHERE id = '" + id + "'");
  }
  static void exported(const LibraryHandle& library, DerivedKind kind) {
    auto counts = block_on(derived_export_pending(library, kind));
    ASSERT_TRUE(counts && *counts) << (counts && !*counts ? counts->error().message() : "");
  }
  // What the sync loop does after a pull.
  static void ingested(const LibraryHandle& library) { ASSERT_TRUE(block_on(derived_ingest_all(library)).has_value()); }
  static void synced(const std::vector<LibraryHandle>& computers) {
    for (const LibraryHandle& computer : computers) {
      auto flushed = writer_flush_outbox(library_sync_site(*computer));
      ASSERT_TRUE(flushed) << flushed.error().message();
    }
    for (const LibraryHandle& computer : computers) {
      auto pulled = reader_pull_peers(library_sync_site(*computer));
      ASSERT_TRUE(pulled) << pulled.error().message();
      ingested(computer);
    }
  }

  // The results the computers must agree on, keyed by content and ids that travel.
  static std::string dump(const Library& library) {
    std::string out;
    for (const std::string& sql : std::vector<std::string>{
             "SELECT id || ' ' || retired || ' ' || COALESCE(merged_into, '-') FROM people ORDER BY id",
             "SELECT f.id || ' ' || hex(a.original_hash) || ' ' || COALESCE(f.person_id, '-') FROM faces f "
             "JOIN assets a ON a.id = f.asset_id ORDER BY f.id",
             "SELECT hex(a.original_hash) || ' ' || t.line_index || ' ' || t.text || ' ' || t.confidence FROM "
             "asset_texts t JOIN assets a ON a.id = t.asset_id ORDER BY 1",
             "SELECT hex(a.original_hash) || ' ' || t.label_id || ' ' || t.probability FROM asset_tags t JOIN "
             "assets a ON a.id = t.asset_id ORDER BY 1",
             "SELECT COUNT(*) || ' waiting' FROM assets WHERE face_scan_status = 'pending' OR "
             "(original_hash = x'" + hash_of(2).to_hex() + "' AND ocr_status = 'pending') OR "
             "(original_hash = x'" + hash_of(3).to_hex() + "' AND tag_status = 'pending')",
         }) {
      out += texts(library, sql) + "\n";
    }
    return out;
  }

  std::vector<LibraryHandle> computers_;
};

TEST_F(MlConvergence, ADamagedFileAPurgeAndAMergeDuringAPassEndWithTheSameResultsEverywhere) {
  const LibraryHandle& a = computers_[0];
  const LibraryHandle& b = computers_[1];
  const LibraryHandle& c = computers_[2];

  // A finds someone on photo 5 (and nobody on 2 and 3), reads the text of photo 2 and tags
  // photo 3, and publishes them;
  // its text file is then written again with a confidence that is not a number.
  clusters_written(*a, faces_found(*a, 5, {axis(1)}));
  for (std::uint8_t faceless : {2, 3}) clusters_written(*a, faces_found(*a, faceless, {}));
  text_found(*a, 2);
  tags_found(*a, 3);
  for (DerivedKind kind : {DerivedKind::Faces, DerivedKind::Ocr, DerivedKind::Tags}) exported(a, kind);
  OcrArtifact damaged{ArtifactOutcome::Done, {64, 48}, {{"hello", std::numeric_limits<double>::quiet_NaN(), "[]"}}};
  const auto bytes = artifact_encode(damaged);
  std::ofstream(artifact_path(derived_kind_dir(*a, DerivedKind::Ocr), hash_of(2)), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  // B finds two faces of someone else on photo 1 and publishes them.
  clusters_written(*b, faces_found(*b, 1, {axis(0), embedding_near_axis0(0.95f, 2)}));
  exported(b, DerivedKind::Faces);
  // Every computer takes over what is there: the damaged text file holds back nothing else.
  for (const LibraryHandle& computer : computers_) ingested(computer);
  for (const LibraryHandle& computer : {b, c}) {
    EXPECT_EQ(status_of(*computer, Uuid::parse(asset_of(*computer, 3)).value(), "tag_status"), "tagged");
    EXPECT_EQ(status_of(*computer, Uuid::parse(asset_of(*computer, 2)).value(), "ocr_status"), "pending");
    // So they read photo 2 themselves, find the file there unreadable and keep their own rows.
    text_found(*computer, 2);
    exported(computer, DerivedKind::Ocr);
  }

  // B purges photo 1 and imports it again: it takes its own published faces over.
  ASSERT_TRUE(assets_purge(*b, std::vector<Uuid>{Uuid::parse(asset_of(*b, 1)).value()}));
  insert_asset(*b, hash_of(1));
  ingested(b);
  EXPECT_EQ(count(*b, "SELECT COUNT(*) FROM faces"), 3);

  // C's face pass finds photo 4's face, near B's person; before it writes, the user merges B's
  // person into A's.
  auto pass = faces_found(*c, 4, {embedding_near_axis0(0.9f, 3)});
  const std::string found_on_1 = texts(*c, "SELECT DISTINCT person_id FROM faces WHERE asset_id = '" + asset_of(*c, 1) + "'");
  const std::string found_on_5 = texts(*c, "SELECT person_id FROM faces WHERE asset_id = '" + asset_of(*c, 5) + "'");
  ASSERT_TRUE(person_merge(PeopleDesk{c->pool, journal_clock(*c)}, Uuid::parse(found_on_1).value(),
                           Uuid::parse(found_on_5).value(), 2));
  clusters_written(*c, pass);
  exported(c, DerivedKind::Faces);
  EXPECT_EQ(texts(*c, "SELECT person_id FROM faces WHERE asset_id = '" + asset_of(*c, 4) + "'"), found_on_5);

  for (int round = 0; round < 2; ++round) synced(computers_);
  const std::string expected = dump(*a);
  EXPECT_NE(expected.find("hello 0.9"), std::string::npos) << expected;
  EXPECT_NE(expected.find("beach 0.7"), std::string::npos) << expected;
  EXPECT_NE(expected.find("\n0 waiting\n"), std::string::npos) << expected;
  EXPECT_EQ(count(*a, "SELECT COUNT(*) FROM faces WHERE person_id = '" + found_on_5 + "'"), 4) << expected;
  for (const LibraryHandle& computer : {b, c}) EXPECT_EQ(dump(*computer), expected);
}

}  // namespace
}  // namespace quillory
