#include "core/derived/rows.h"

#include <gtest/gtest.h>

#include "tests/core/derived/derived_fixture.h"

namespace quillory {
namespace {

using testing::DerivedTest;
using testing::hash_of;

constexpr std::int64_t kNow = 1'700'000'123'456;

class ArtifactRowsTest : public DerivedTest {
 protected:
  void SetUp() override {
    library_ = open_computer("first");
    asset_ = insert_asset(*library_, hash_of(1));
    other_ = insert_asset(*library_, hash_of(2));
  }

  Status<LibraryError> replace(const Artifact& artifact) {
    auto connection = library_->pool.acquire();
    EXPECT_TRUE(connection);
    return rows_replace_from_artifact(**connection, asset_, artifact, kNow);
  }
  Status<LibraryError> clear(DerivedKind kind) {
    auto connection = library_->pool.acquire();
    EXPECT_TRUE(connection);
    return rows_clear_kind(**connection, kind, asset_);
  }
  Result<Artifact, LibraryError> read(DerivedKind kind, ArtifactOutcome outcome = ArtifactOutcome::Done) {
    auto connection = library_->pool.acquire();
    EXPECT_TRUE(connection);
    return artifact_from_rows(**connection, kind, asset_, outcome);
  }
  std::string where_asset() const { return " WHERE asset_id = '" + asset_.to_string() + "'"; }

  LibraryHandle library_;
  Uuid asset_;
  Uuid other_;
};

ArtifactFace face_of(const Uuid& id, std::optional<Uuid> person, bool by_user, std::vector<float> embedding) {
  ArtifactFace face;
  face.id = id;
  face.bbox = {0.1, 0.2, 0.3, 0.4};
  face.quality = 0.5;
  face.person_id = person;
  face.assigned_by_user = by_user;
  face.embedding = std::move(embedding);
  return face;
}

TEST_F(ArtifactRowsTest, FacesAreAddedAndTheirPeopleAssigned) {
  const Uuid existing = Uuid::new_v4(), fresh = Uuid::new_v4(), lonely = Uuid::new_v4();
  const Uuid known_person = Uuid::new_v4(), new_person = Uuid::new_v4();
  exec(*library_, "INSERT INTO people (id, created_at, updated_at) VALUES ('" + known_person.to_string() + "', 5, 6)");
  exec(*library_, "INSERT INTO faces (id, asset_id, bbox_x) VALUES ('" + existing.to_string() + "', '" +
                      asset_.to_string() + "', 9.0)");
  exec(*library_, "INSERT INTO face_embeddings (face_id, embedding, dim) VALUES ('" + existing.to_string() +
                      "', x'00000000', 1)");

  ASSERT_TRUE(replace(FacesArtifact{ArtifactOutcome::Done,
                                    {face_of(existing, known_person, true, {1.0f, 2.0f}),
                                     face_of(fresh, new_person, false, {1.5f}), face_of(lonely, std::nullopt, false, {})}}));
  // The face that was there keeps its row and embedding, but takes the artifact's assignment.
  EXPECT_EQ(texts(*library_, "SELECT bbox_x || '/' || assigned_person_id || '/' || assigned_by_user FROM faces "
                             "WHERE id = '" + existing.to_string() + "'"),
            "9.0/" + known_person.to_string() + "/1");
  EXPECT_EQ(texts(*library_, "SELECT dim FROM face_embeddings WHERE face_id = '" + existing.to_string() + "'"), "1");
  EXPECT_EQ(texts(*library_, "SELECT hex(embedding) || '/' || dim || '/' || created_at FROM face_embeddings "
                             "WHERE face_id = '" + fresh.to_string() + "'"),
            "0000C03F/1/" + std::to_string(kNow));
  EXPECT_EQ(texts(*library_, "SELECT quote(person_id) || '/' || dim FROM faces JOIN face_embeddings ON face_id = id "
                             "WHERE id = '" + lonely.to_string() + "'"),
            "NULL/0");
  EXPECT_EQ(texts(*library_, "SELECT created_at || '/' || updated_at FROM people ORDER BY created_at"),
            "5/6," + std::to_string(kNow) + "/" + std::to_string(kNow));
  EXPECT_EQ(count(*library_, "SELECT COUNT(*) FROM people"), 2);
  EXPECT_EQ(status_of(*library_, asset_, "face_scan_status"), "scanned");

  ASSERT_TRUE(replace(FacesArtifact{ArtifactOutcome::ProcessingFailed, {}}));
  EXPECT_EQ(status_of(*library_, asset_, "face_scan_status"), "processing_failed");
}

TEST_F(ArtifactRowsTest, TextAndTagsAreReplacedOnlyByADoneArtifact) {
  ASSERT_TRUE(replace(OcrArtifact{ArtifactOutcome::Done, {640, 480}, {{"a", 0.9, "[1]"}, {"b", 0.8, "[2]"}}}));
  EXPECT_EQ(texts(*library_, "SELECT line_index || text || quad_json FROM asset_texts" + where_asset() +
                                 " ORDER BY line_index"),
            "0a[1],1b[2]");
  EXPECT_EQ(texts(*library_, "SELECT source_w || 'x' || source_h || '@' || scanned_at FROM asset_ocr"),
            "640x480@" + std::to_string(kNow));
  EXPECT_EQ(texts(*library_, "SELECT ocr_text FROM assets_fts_map" + where_asset()), "a\nb");

  ASSERT_TRUE(replace(OcrArtifact{ArtifactOutcome::DecodeFailed, {0, 0}, {}}));
  EXPECT_EQ(count(*library_, "SELECT COUNT(*) FROM asset_texts"), 2);
  EXPECT_EQ(texts(*library_, "SELECT ocr_text FROM assets_fts_map" + where_asset()), "a\nb");
  EXPECT_EQ(status_of(*library_, asset_, "ocr_status"), "decode_failed");

  ASSERT_TRUE(replace(TagsArtifact{ArtifactOutcome::Done, {{"dog", 0.5}}, "dog hund", std::nullopt}));
  EXPECT_EQ(status_of(*library_, asset_, "tag_status"), "tagged");
  EXPECT_EQ(texts(*library_, "SELECT tag_text FROM assets_fts_map" + where_asset()), "dog hund");
  ASSERT_TRUE(replace(TagsArtifact{ArtifactOutcome::Done, {}, "", std::nullopt}));
  EXPECT_EQ(count(*library_, "SELECT COUNT(*) FROM asset_tags"), 0);
}

TEST_F(ArtifactRowsTest, MediaTypesOnlyGrow) {
  exec(*library_, "INSERT INTO asset_media_types (asset_id, media_type) VALUES ('" + asset_.to_string() + "', 'selfie')");
  ASSERT_TRUE(replace(MediaTypesArtifact{{MediaType::Panorama}}));
  ASSERT_TRUE(replace(MediaTypesArtifact{}));
  EXPECT_EQ(texts(*library_, "SELECT media_type FROM asset_media_types ORDER BY media_type"), "panorama,selfie");
  EXPECT_EQ(status_of(*library_, asset_, "media_type_scan_status"), "scanned");
}

TEST_F(ArtifactRowsTest, ClearingFacesTakesOnlyPeopleNobodyKnows) {
  const std::string shared = Uuid::new_v4().to_string(), named = Uuid::new_v4().to_string(),
                    unknown = Uuid::new_v4().to_string();
  exec(*library_, "INSERT INTO people (id) VALUES ('" + shared + "'), ('" + named + "'), ('" + unknown + "')");
  for (const auto& [asset, person] : {std::pair{asset_, shared}, {asset_, named}, {asset_, unknown}, {other_, shared}}) {
    exec(*library_, "INSERT INTO faces (id, asset_id, person_id) VALUES ('" + Uuid::new_v4().to_string() + "', '" +
                        asset.to_string() + "', '" + person + "')");
  }
  exec(*library_, "INSERT INTO sync_field_clock (entity, field, hlc) VALUES ('person:" + named + "', 'name', 'x')");
  ASSERT_TRUE(clear(DerivedKind::Faces));
  EXPECT_EQ(count(*library_, "SELECT COUNT(*) FROM faces" + where_asset()), 0);
  EXPECT_EQ(count(*library_, "SELECT COUNT(*) FROM faces"), 1);
  EXPECT_EQ(count(*library_, "SELECT COUNT(*) FROM people WHERE id = '" + unknown + "'"), 0);
  EXPECT_EQ(count(*library_, "SELECT COUNT(*) FROM people"), 2);
}

TEST_F(ArtifactRowsTest, RowsReadIntoTheArtifactTheExportWrites) {
  const std::string asset = asset_.to_string();
  const Uuid six = *Uuid::parse("00000000-0000-4000-8000-000000000001");
  const Uuid three = *Uuid::parse("00000000-0000-4000-8000-000000000002");
  const Uuid none = *Uuid::parse("00000000-0000-4000-8000-000000000003");
  const Uuid person = Uuid::new_v4(), assigned = Uuid::new_v4();
  exec(*library_, "INSERT INTO faces (id, asset_id, bbox_x, bbox_y, bbox_w, bbox_h, quality, person_id, "
                  "assigned_person_id, assigned_by_user) VALUES "
                  "('" + six.to_string() + "', '" + asset + "', 1, 2, 3, 4, 0.5, '" + person.to_string() + "', '" +
                      assigned.to_string() + "', 7), "
                      "('" + three.to_string() + "', '" + asset + "', NULL, 2, 3, 4, NULL, '" + person.to_string() +
                      "', NULL, 0), ('" + none.to_string() + "', '" + asset + "', 1, 1, 1, 1, NULL, NULL, NULL, 0)");
  exec(*library_, "INSERT INTO face_embeddings (face_id, embedding, dim) VALUES ('" + six.to_string() +
                      "', x'0000803F0102', 1), ('" + three.to_string() + "', x'010203', 0)");
  auto faces = read(DerivedKind::Faces, ArtifactOutcome::DecodeFailed);
  ASSERT_TRUE(faces) << faces.error().message();
  const auto& body = std::get<FacesArtifact>(*faces);
  EXPECT_EQ(body.outcome, ArtifactOutcome::DecodeFailed);
  ASSERT_EQ(body.faces.size(), 3U);
  ArtifactFace first = face_of(six, assigned, true, {1.0f});  // the assignment wins; trailing bytes go
  first.bbox = {1.0, 2.0, 3.0, 4.0};
  EXPECT_EQ(body.faces[0], first);
  EXPECT_EQ(body.faces[1].bbox, (std::array{0.0, 2.0, 3.0, 4.0}));
  EXPECT_EQ(body.faces[1].quality, std::nullopt);
  EXPECT_EQ(body.faces[1].person_id, person);
  EXPECT_TRUE(body.faces[1].embedding.empty());
  EXPECT_TRUE(body.faces[2].embedding.empty());

  exec(*library_, "INSERT INTO asset_ocr (asset_id, source_w, source_h, scanned_at) VALUES ('" + asset +
                      "', -1, 4294967296, 0)");
  EXPECT_EQ(std::get<OcrArtifact>(read(DerivedKind::Ocr).value()).source, (std::array<std::uint32_t, 2>{0, 0}));

  exec(*library_, "INSERT INTO asset_tags (asset_id, label_id, probability) VALUES ('" + asset + "', 'b', 0.5), ('" +
                      asset + "', 'a', 0.5), ('" + asset + "', 'c', 0.9)");
  EXPECT_EQ(read(DerivedKind::Tags).value(),
            Artifact(TagsArtifact{ArtifactOutcome::Done, {{"c", 0.9}, {"a", 0.5}, {"b", 0.5}}, "", std::nullopt}));

  exec(*library_, "INSERT INTO asset_media_types (asset_id, media_type) VALUES ('" + asset + "', 'selfie'), ('" + asset +
                      "', 'hdr'), ('" + asset + "', 'panorama')");
  EXPECT_EQ(read(DerivedKind::MediaTypes, ArtifactOutcome::DecodeFailed).value(),
            Artifact(MediaTypesArtifact{{MediaType::Panorama, MediaType::Selfie}}));

  exec(*library_, "INSERT INTO faces (id, asset_id) VALUES ('not-a-uuid', '" + asset + "')");
  auto broken = read(DerivedKind::Faces);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind, LibraryErrorKind::Io);
}

}  // namespace
}  // namespace quillory
