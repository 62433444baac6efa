#include "core/faces/face_scan_job.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/faces/face_crop_file.h"
#include "core/faces/face_scan_rows.h"
#include "core/faces/processing_status.h"
#include "core/text_index/text_index.h"
#include "tests/core/faces/scan_fixture.h"

namespace quillory::faces {
namespace {

using quillory::testing::exec_ok;
using testing::ScanFixture;

using FaceScanJob = ScanFixture;

TEST_F(FaceScanJob, PhotosGetTheirFacesStatusesAndPeople) {
  const std::string light1 = add_photo("a/light1.bmp", 230, true);
  const std::string light2 = add_photo("a/light2.bmp", 220, true);
  const std::string dark = add_photo("b/dark.bmp", 20, true);
  const std::string blank = add_photo("c/blank.bmp", 0, false, 320);
  std::ofstream(root / "d.bmp") << "not a picture";
  const std::string broken = add_file("d.bmp");
  const std::string trashed = add_photo("e/trashed.bmp", 230, true);
  {
    auto connection = library->pool.acquire().value();
    exec_ok(*connection, "UPDATE assets SET deleted_at = 5 WHERE id = '" + trashed + "'");
  }

  auto scanned = scan();
  ASSERT_TRUE(scanned) << scanned.error().display();
  EXPECT_EQ(*scanned, 5u);
  for (const std::string& id : {light1, light2, dark, blank}) EXPECT_EQ(status_of(id), "scanned") << id;
  EXPECT_EQ(status_of(broken), "decode_failed");
  EXPECT_EQ(status_of(trashed), "pending");

  EXPECT_EQ(rows("SELECT COUNT(*) FROM faces"), std::vector<std::string>{"3"});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM face_embeddings WHERE dim = 512 AND length(embedding) = 2048"),
            std::vector<std::string>{"3"});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM faces WHERE asset_id = '" + blank + "'"), std::vector<std::string>{"0"});
  // The box of the model's one anchor: 96..224 of 640 on both axes.
  EXPECT_EQ(rows("SELECT printf('%.3f %.3f %.3f %.3f', bbox_x, bbox_y, bbox_w, bbox_h) FROM faces LIMIT 1"),
            std::vector<std::string>{"0.150 0.150 0.200 0.200"});
  // The two light faces are one person, the dark face another; both people are new.
  const auto people_of = [&](const std::string& id) {
    return rows("SELECT person_id FROM faces WHERE asset_id = '" + id + "'").at(0);
  };
  EXPECT_EQ(people_of(light1), people_of(light2));
  EXPECT_NE(people_of(light1), people_of(dark));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM people WHERE created_at = updated_at AND name IS NULL"),
            std::vector<std::string>{"2"});

  const ProcessingStatus status = face_processing_status_read(*library);
  EXPECT_EQ(status.phase, ProcessingPhase::idle());
  EXPECT_TRUE(status.last_run_unix_ms.has_value());
}

TEST_F(FaceScanJob, EveryFaceOfAPhotoWithAKnownContentGetsItsCrop) {
  const std::string light = add_photo("light.bmp", 230, true);
  const std::string dark = add_photo("dark.bmp", 20, true);
  const std::string unhashed = add_photo("unhashed.bmp", 230, true);
  {
    auto connection = library->pool.acquire().value();
    exec_ok(*connection, "UPDATE assets SET original_hash = x'0102' WHERE id = '" + unhashed + "'");
  }
  auto scanned = scan();
  ASSERT_TRUE(scanned) << scanned.error().display();
  ASSERT_EQ(*scanned, 3u);

  const auto crop_of = [&](const std::string& asset) -> std::optional<std::string> {
    const std::vector<std::string> face = rows("SELECT f.id || ' ' || hex(a.original_hash) FROM faces f "
                                               "JOIN assets a ON a.id = f.asset_id WHERE a.id = '" + asset + "'");
    EXPECT_EQ(face.size(), 1u) << asset;
    if (face.size() != 1) return std::nullopt;
    const auto hash = ContentHash::from_hex(face[0].substr(37));
    if (!hash) return std::nullopt;
    return face_crop_path_if_exists(root, *hash, Uuid::parse(face[0].substr(0, 36)).value());
  };
  for (const std::string& asset : {light, dark}) {
    const auto crop = crop_of(asset);
    ASSERT_TRUE(crop) << asset;
    std::ifstream file(*crop, std::ios::binary);
    std::string header(12, '\0');
    file.read(header.data(), 12);
    EXPECT_EQ(header.substr(0, 4), "RIFF");
    EXPECT_EQ(header.substr(8, 4), "WEBP");
  }
  // Without the photo's content no crop can be named: its face is stored all the same.
  EXPECT_FALSE(crop_of(unhashed));
  EXPECT_EQ(status_of(unhashed), "scanned");
  // Only the finished crops are left in the folder, none under a temporary name.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / ".quillory" / "faces")) {
    if (entry.is_regular_file()) {
      ++files;
      EXPECT_EQ(entry.path().extension(), ".webp") << entry.path();
    }
  }
  EXPECT_EQ(files, 2u);
}

TEST_F(FaceScanJob, BatchesRunUntilNothingIsPendingAndSeededPeopleKeepTheirFaces) {
  for (int i = 0; i < 5; ++i) add_photo("p" + std::to_string(i) + ".bmp", 230, true);
  options.batch = 2;
  int exports = 0;
  options.after_batch = [&exports]() -> asio::awaitable<void> {
    ++exports;
    co_return;
  };
  // A known person whose anchor lies in the light faces' direction.
  const Uuid known = Uuid::new_v4();
  auto clusterer = std::make_shared<SharedClusterer>();
  std::vector<float> light(512);
  for (std::size_t j = 0; j < 512; ++j) light[j] = static_cast<float>(j + 1);
  embedding_normalize(light);
  clusterer_add_anchor(clusterer->clusterer, {light, known, Uuid::new_v4()});

  auto scanned = scan(clusterer);
  ASSERT_TRUE(scanned) << scanned.error().display();
  EXPECT_EQ(*scanned, 5u);
  EXPECT_EQ(exports, 3);
  EXPECT_EQ(rows("SELECT DISTINCT person_id FROM faces"), std::vector<std::string>{known.to_string()});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM people"), std::vector<std::string>{"0"});
}

// Counting the waiting photos reads every live asset (a fifth of a second at a million, against a
// batch of 32 photos), so it is taken at the start and again only when fewer photos wait than a
// batch takes (or ten seconds on): the totals the progress shows after each batch tell when.
// Photos imported during the scan join the count before a batch can reach them (a batch takes
// the oldest first), so all are scanned and the progress never passes its total.
TEST_F(FaceScanJob, PhotosAreCountedAtTheStartAndWhenABatchCouldReachNewerOnesNotBeforeEveryBatch) {
  for (int i = 0; i < 5; ++i) add_photo("p" + std::to_string(i) + ".bmp", 0, false);
  options.batch = 2;
  int batches = 0;
  std::vector<ProcessingPhase> seen;
  options.after_batch = [&]() -> asio::awaitable<void> {
    seen.push_back(face_processing_status_read(*library).phase);
    if (++batches == 1) {
      for (int i = 0; i < 3; ++i) add_photo("late" + std::to_string(i) + ".bmp", 0, false);
    }
    co_return;
  };
  auto scanned = scan();
  ASSERT_TRUE(scanned) << scanned.error().display();
  EXPECT_EQ(*scanned, 8u);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM assets WHERE face_scan_status = 'pending'"), std::vector<std::string>{"0"});
  std::vector<std::uint32_t> totals;
  for (const ProcessingPhase& phase : seen) {
    EXPECT_LE(phase.done, phase.total);
    totals.push_back(phase.total);
  }
  // Counted before batches 1 and 3 only: after batch 1, 3 of the first 5 photos still waited
  // (enough for batch 2); after batch 2, 1 did. Counting before every batch gives 5, 8, 8, 8.
  EXPECT_EQ(totals, (std::vector<std::uint32_t>{5, 5, 8, 8}));
}

TEST_F(FaceScanJob, AssignmentsFollowMergesAndTheUserAndStayQueuedUntilTheyCommit) {
  const std::string asset = add_photo("l.bmp", 230, true);
  const Uuid merged = Uuid::new_v4(), survivor = Uuid::new_v4(), chosen = Uuid::new_v4();
  const Uuid found = Uuid::new_v4(), second = Uuid::new_v4(), placed = Uuid::new_v4();
  {
    auto c = library->pool.acquire().value();
    exec_ok(*c, "INSERT INTO people (id, merged_into, retired) VALUES ('" + merged.to_string() + "', '" +
                    survivor.to_string() + "', 1), ('" + survivor.to_string() + "', NULL, 0), ('" +
                    chosen.to_string() + "', NULL, 0)");
    exec_ok(*c, "INSERT INTO faces (id, asset_id) VALUES ('" + found.to_string() + "', '" + asset + "'), ('" +
                    second.to_string() + "', '" + asset + "')");
    exec_ok(*c, "INSERT INTO faces (id, asset_id, person_id, assigned_person_id, assigned_by_user) VALUES ('" +
                    placed.to_string() + "', '" + asset + "', '" + chosen.to_string() + "', '" + chosen.to_string() +
                    "', 1)");
    // The second write fails, after the first went through.
    exec_ok(*c, "CREATE TRIGGER busy BEFORE UPDATE ON faces WHEN OLD.id = '" + second.to_string() +
                    "' BEGIN SELECT RAISE(ABORT, 'busy'); END");
  }
  // The clusterer still knows the merged person, as it did when the pass began.
  auto clusterer = std::make_shared<SharedClusterer>();
  std::vector<float> anchor(512, 0.0f), near(512, 0.0f);
  anchor[0] = 1.0f;
  near[0] = 0.9f;
  near[1] = std::sqrt(1.0f - 0.81f);
  clusterer_add_anchor(clusterer->clusterer, {anchor, merged, Uuid::new_v4()});
  ASSERT_TRUE(clusterer_add(clusterer->clusterer, found, near));
  ASSERT_TRUE(clusterer_add(clusterer->clusterer, placed, near));
  ASSERT_TRUE(clusterer_add(clusterer->clusterer, second, near));

  auto failed = block_on(face_clusters_persist(library->pool, clusterer, 1));
  ASSERT_TRUE(failed.has_value());
  EXPECT_FALSE(*failed);
  EXPECT_EQ(clusterer->clusterer.assignments.size(), 2u) << "kept for the next write";
  EXPECT_EQ(rows("SELECT COUNT(*) FROM faces WHERE person_id IS NULL"), std::vector<std::string>{"2"});

  {
    auto c = library->pool.acquire().value();
    exec_ok(*c, "DROP TRIGGER busy");
  }
  auto written = block_on(face_clusters_persist(library->pool, clusterer, 1));
  ASSERT_TRUE(written.has_value() && *written);
  EXPECT_EQ(**written, 2u);
  EXPECT_TRUE(clusterer->clusterer.assignments.empty());
  EXPECT_EQ(rows("SELECT person_id || ' ' || assigned_person_id FROM faces WHERE id = '" + found.to_string() + "'"),
            std::vector<std::string>{survivor.to_string() + " " + merged.to_string()});
  EXPECT_EQ(rows("SELECT person_id FROM faces WHERE id = '" + placed.to_string() + "'"),
            std::vector<std::string>{chosen.to_string()});
}

// A face that clustering gives to a named person makes its photo findable by that name at once,
// and a photo whose face went to a person without a name keeps its text.
TEST_F(FaceScanJob, APhotoIsFoundByThePersonsNameOnceClusteringGivesItsFaceToThem) {
  const std::string named_photo = add_photo("l.bmp", 230, true);
  const std::string other_photo = add_photo("m.bmp", 230, true);
  const Uuid alice = Uuid::new_v4(), unnamed = Uuid::new_v4();
  const Uuid face = Uuid::new_v4(), other_face = Uuid::new_v4();
  {
    auto c = library->pool.acquire().value();
    exec_ok(*c, "INSERT INTO people (id, name, created_at, updated_at) VALUES ('" + alice.to_string() +
                    "', 'Alice', 1, 1), ('" + unnamed.to_string() + "', NULL, 1, 1)");
    exec_ok(*c, "INSERT INTO faces (id, asset_id) VALUES ('" + face.to_string() + "', '" + named_photo + "'), ('" +
                    other_face.to_string() + "', '" + other_photo + "')");
    for (const std::string& photo : {named_photo, other_photo}) {
      ASSERT_TRUE(fts_row_upsert(*c, *Uuid::parse(photo), FtsTexts{"photo.bmp", std::nullopt, "", "", "", ""}));
    }
  }
  auto clusterer = std::make_shared<SharedClusterer>();
  std::vector<float> toward_alice(512, 0.0f), toward_unnamed(512, 0.0f);
  toward_alice[0] = 1.0f;
  toward_unnamed[1] = 1.0f;
  clusterer_add_anchor(clusterer->clusterer, {toward_alice, alice, Uuid::new_v4()});
  clusterer_add_anchor(clusterer->clusterer, {toward_unnamed, unnamed, Uuid::new_v4()});
  ASSERT_TRUE(clusterer_add(clusterer->clusterer, face, toward_alice));
  ASSERT_TRUE(clusterer_add(clusterer->clusterer, other_face, toward_unnamed));

  auto written = block_on(face_clusters_persist(library->pool, clusterer, 1));
  ASSERT_TRUE(written.has_value() && *written);
  EXPECT_EQ(**written, 2u);
  EXPECT_EQ(rows("SELECT m.asset_id FROM assets_fts_map m WHERE m.fts_rowid IN "
                 "(SELECT rowid FROM assets_fts WHERE assets_fts MATCH 'Alice')"),
            std::vector<std::string>{named_photo});
  EXPECT_EQ(rows("SELECT person_names FROM assets_fts_map WHERE asset_id = '" + other_photo + "'"),
            std::vector<std::string>{""});
}

// The stand-in embedder gives every light face the direction (1, 2, ..., 512), before its
// length is made 1. A known person's anchor is laid at a chosen angle to it: the light face joins
// that person only when the cosine reaches the vote floor of 0.5. An embedding left at the
// model's own length (about 30) would join at any angle below 90 degrees.
TEST_F(FaceScanJob, AFaceJoinsAKnownPersonOnlyFromTheVoteFloorOn) {
  std::vector<float> light(512), across(512, 0.0f);
  for (std::size_t j = 0; j < 512; ++j) light[j] = static_cast<float>(j + 1);
  embedding_normalize(light);
  // A unit vector at right angles to the light direction.
  across[0] = light[1];
  across[1] = -light[0];
  embedding_normalize(across);
  const struct {
    float cosine;
    bool joins;
  } cases[] = {{0.9f, true}, {0.52f, true}, {0.48f, false}, {0.3f, false}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string photo = add_photo("angle" + std::to_string(n++) + ".bmp", 230, true);
    std::vector<float> anchor(512);
    for (std::size_t j = 0; j < 512; ++j) anchor[j] = c.cosine * light[j] + std::sqrt(1 - c.cosine * c.cosine) * across[j];
    const Uuid known = Uuid::new_v4();
    auto clusterer = std::make_shared<SharedClusterer>();
    clusterer_add_anchor(clusterer->clusterer, {anchor, known, Uuid::new_v4()});
    auto scanned = scan(clusterer);
    ASSERT_TRUE(scanned) << scanned.error().display();
    const std::string person = rows("SELECT person_id FROM faces WHERE asset_id = '" + photo + "'").at(0);
    EXPECT_EQ(person == known.to_string(), c.joins) << c.cosine;
  }
}

// Cancels the pass while the first photo is being loaded.
class CancellingLoader final : public FaceImageLoader {
 public:
  explicit CancellingLoader(CancelFlag cancel) : cancel_(std::move(cancel)) {}
  Result<LoadedImage, FaceError> load(const Uuid& asset, const std::filesystem::path& root,
                                      const std::string& path) const override {
    cancel_->store(true);
    return face_image_load(asset, root, path);
  }

 private:
  CancelFlag cancel_;
};

TEST_F(FaceScanJob, ACancelFinishesThePhotoInHandAndKeepsThePreviousLastRun) {
  for (int i = 0; i < 3; ++i) add_photo("p" + std::to_string(i) + ".bmp", 230, true);
  ASSERT_TRUE(face_processing_status_store(*library, {ProcessingPhase::idle(), 5}));
  analysis.loader = std::make_shared<CancellingLoader>(cancel);
  auto scanned = scan();
  ASSERT_TRUE(scanned) << scanned.error().display();
  EXPECT_EQ(*scanned, 1u);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM assets WHERE face_scan_status = 'pending'"), std::vector<std::string>{"2"});
  // The finished photo's face was clustered at the end of the stopped batch.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM faces WHERE person_id IS NOT NULL"), std::vector<std::string>{"1"});
  EXPECT_EQ(face_processing_status_read(*library), (ProcessingStatus{ProcessingPhase::idle(), 5}));
}

// Another computer's faces of the photo are taken over while the photo is being loaded.
class IngestingLoader final : public FaceImageLoader {
 public:
  explicit IngestingLoader(db::Pool pool) : pool_(std::move(pool)) {}
  Result<LoadedImage, FaceError> load(const Uuid& asset, const std::filesystem::path& root,
                                      const std::string& path) const override {
    auto connection = pool_.acquire().value();
    const std::string id = asset.to_string();
    exec_ok(*connection, "INSERT INTO faces (id, asset_id) VALUES ('" + Uuid::new_v4().to_string() + "', '" + id + "')");
    exec_ok(*connection, "UPDATE assets SET face_scan_status = 'scanned' WHERE id = '" + id + "'");
    return face_image_load(asset, root, path);
  }

 private:
  db::Pool pool_;
};

TEST_F(FaceScanJob, FacesTakenOverDuringTheAnalysisAreTheOnlyOnesKept) {
  const std::string light = add_photo("l.bmp", 230, true);
  analysis.loader = std::make_shared<IngestingLoader>(library->pool);
  auto scanned = scan();
  ASSERT_TRUE(scanned) << scanned.error().display();
  EXPECT_EQ(*scanned, 1u);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM faces WHERE asset_id = '" + light + "'"), std::vector<std::string>{"1"});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM face_embeddings"), std::vector<std::string>{"0"});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM people"), std::vector<std::string>{"0"});
}

TEST_F(FaceScanJob, AnUnreadablePhotoWhileTheFolderIsGoneStaysPendingAndStopsThePass) {
  std::ofstream(root / "broken.bmp") << "not a picture";
  const std::string broken = add_file("broken.bmp");
  const std::string missing = add_file("missing.bmp");
  options.share_check = [this]() -> asio::awaitable<bool> {
    cancel->store(true);  // what the lease does to its jobs when the folder does not answer
    co_return false;
  };
  auto scanned = scan();
  ASSERT_TRUE(scanned) << scanned.error().display();
  EXPECT_EQ(*scanned, 0u);
  EXPECT_EQ(status_of(broken), "pending");
  EXPECT_EQ(status_of(missing), "pending");
}

TEST_F(FaceScanJob, ACatalogueRowWhoseIdIsNoUuidIsMarkedInsteadOfReadForever) {
  {
    auto connection = library->pool.acquire().value();
    exec_ok(*connection, "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) "
                         "VALUES ('not-a-uuid', 'photo', 'x.bmp', randomblob(32), 'x.bmp', 1)");
  }
  auto scanned = scan();
  ASSERT_TRUE(scanned) << scanned.error().display();
  EXPECT_EQ(rows("SELECT face_scan_status FROM assets"), std::vector<std::string>{"processing_failed"});
}

TEST_F(FaceScanJob, ResetKeepsDecodeFailuresAndNamedPeopleAndCountsIgnoreTheTrash) {
  const std::string light = add_photo("l.bmp", 230, true);
  std::ofstream(root / "d.bmp") << "x";
  const std::string broken = add_file("d.bmp");
  ASSERT_TRUE(scan());
  {
    auto connection = library->pool.acquire().value();
    exec_ok(*connection, "INSERT INTO people (id, created_at, updated_at) VALUES ('11111111-1111-4111-8111-111111111111', 1, 1)");
    exec_ok(*connection, "INSERT INTO sync_field_clock (entity, field, hlc) VALUES "
                         "('person:11111111-1111-4111-8111-111111111111', 'person_name', '{}')");
    exec_ok(*connection, "UPDATE assets SET deleted_at = 9 WHERE id = '" + broken + "'");
    auto counts = face_pending_counts(*connection);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->pending, 0u);
    EXPECT_EQ(counts->total, 1u);
    ASSERT_TRUE(face_scan_reset(*connection));
    counts = face_pending_counts(*connection);
    EXPECT_EQ(counts->pending, 1u);
  }
  EXPECT_EQ(status_of(light), "pending");
  EXPECT_EQ(status_of(broken), "decode_failed");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM faces"), std::vector<std::string>{"0"});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM face_embeddings"), std::vector<std::string>{"0"});
  EXPECT_EQ(rows("SELECT id FROM people"), std::vector<std::string>{"11111111-1111-4111-8111-111111111111"});
}

}  // namespace
}  // namespace quillory::faces
