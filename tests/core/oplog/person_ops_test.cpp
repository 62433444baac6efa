// Other computers' person and face operations are carried out here: the person fields with
// their merge settlement, face assignments resolved through merges, and a face assignment that
// waits for its face. Merges and deletions reach the same catalogue whatever order they arrive in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/text_index/text_index.h"
#include "core/library/catalog.h"
#include "core/oplog/apply.h"
#include "core/oplog/pending.h"
#include "tests/core/oplog/oplog_test_db.h"

namespace quillory {
namespace {

const Uuid kPeer = *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");
const Uuid kAnn = *Uuid::parse("00000000-0000-4000-8000-000000000001");
const Uuid kBea = *Uuid::parse("00000000-0000-4000-8000-000000000002");
const Uuid kCy = *Uuid::parse("00000000-0000-4000-8000-000000000003");
const Uuid kAsset = *Uuid::parse("a0000000-0000-4000-8000-000000000001");
const Uuid kFaces[] = {*Uuid::parse("f0000000-0000-4000-8000-000000000001"),
                       *Uuid::parse("f0000000-0000-4000-8000-000000000002"),
                       *Uuid::parse("f0000000-0000-4000-8000-000000000003")};

// Builds an op as the peer would have stamped it. The counter stays 0, so the wall value alone
// orders the ops of a test; each test gives its ops different wall values and no tie arises.
Op peer_op(std::uint64_t wall, EntityKey entity, OpField field, OpValue value) {
  return Op{Hlc{wall, 0, kPeer}, std::move(entity), field, std::move(value)};
}

class PersonOps : public testing::CatalogueFixture {
 protected:
  // One photo with a full-text row that holds a filename and no names yet. The tests read
  // person_names from that row, so a name found there was put in by the appliers.
  void SetUp() override {
    CatalogueFixture::SetUp();
    insert_asset(kAsset.to_string(), std::string(64, 'a'));
    auto c = connection();
    FtsTexts texts;
    texts.filename = "a.jpg";
    ASSERT_TRUE(fts_row_upsert(*c, kAsset, texts));
  }
  void add_face(const Uuid& face) {
    exec("INSERT INTO faces (id, asset_id) VALUES ('" + face.to_string() + "', '" + kAsset.to_string() + "')");
  }
  // Applies one op on a connection of its own and adds the outcome to stats_, which runs through
  // the whole test. A failed ASSERT leaves this helper but not the calling test.
  void receive(const Op& op) {
    auto c = connection();
    auto applied = apply_op_batch(*c, op, stats_);
    ASSERT_TRUE(applied) << applied.error().message();
  }
  ApplyStats stats_;
};

TEST_F(PersonOps, APeersPersonAndFaceOperationsAreCarriedOut) {
  for (const Uuid& face : kFaces) add_face(face);
  receive(peer_op(10, PersonKey{kAnn}, OpField::PersonName, std::string("Ann")));
  receive(peer_op(11, PersonKey{kBea}, OpField::PersonName, std::string("Bea")));
  receive(peer_op(12, FaceKey{kFaces[0]}, OpField::FacePerson, FaceAssignment{kAnn, OpSource::User}));
  receive(peer_op(13, FaceKey{kFaces[1]}, OpField::FacePerson, FaceAssignment{kBea, OpSource::Automatic}));
  EXPECT_EQ(text_of("SELECT person_names FROM assets_fts_map"), "Ann Bea");
  receive(peer_op(14, PersonKey{kAnn}, OpField::PersonMergedInto, kBea));
  EXPECT_EQ(text_of("SELECT group_concat(retired, '') FROM (SELECT retired FROM people ORDER BY id)"), "10");
  EXPECT_EQ(text_of("SELECT person_id = '" + kBea.to_string() + "' FROM faces WHERE id = '" + kFaces[0].to_string() + "'"),
            "1");
  // The names follow the faces, not the distinct people: two faces on Bea give her name twice.
  // Ann's face moved without an op of its own.
  EXPECT_EQ(text_of("SELECT person_names FROM assets_fts_map"), "Bea Bea");
  receive(peer_op(15, PersonKey{kBea}, OpField::PersonHidden, true));
  receive(peer_op(16, PersonKey{kBea}, OpField::PersonCoverFace, kFaces[1]));
  // Reads hidden 1, cover matches 1, created at 11 and updated at 16: the times are the wall
  // values of Bea's first and last ops, not the time of applying.
  EXPECT_EQ(text_of("SELECT hidden || ' ' || (cover_face_id = '" + kFaces[1].to_string() + "') || ' ' || created_at || "
                    "' ' || updated_at FROM people WHERE id = '" + kBea.to_string() + "'"),
            "1 1 11 16");
  // An older rename of Bea loses to the stored clock: the name stays, and the row's times take it
  // in as every computer's do, whichever order they saw the two renames in.
  receive(peer_op(9, PersonKey{kBea}, OpField::PersonName, std::string("Old")));
  // created_at takes the smaller wall value, 9 against 11, and updated_at keeps the greater, 16
  // against 9. Settling by minimum and maximum makes the times independent of the order of
  // arrival.
  EXPECT_EQ(text_of("SELECT name || ' ' || created_at || ' ' || updated_at FROM people WHERE id = '" +
                    kBea.to_string() + "'"),
            "Bea 9 16");
  EXPECT_EQ(stats_.applied, 7u);
  EXPECT_EQ(stats_.skipped, 1u);
}

TEST_F(PersonOps, AnAssignmentWaitsForItsFaceAndIsCarriedOutOnceItIsThere) {
  receive(peer_op(10, PersonKey{kAnn}, OpField::PersonName, std::string("Ann")));
  receive(peer_op(11, FaceKey{kFaces[0]}, OpField::FacePerson, FaceAssignment{kAnn, OpSource::User}));
  EXPECT_EQ(stats_.waiting, 1u);
  EXPECT_EQ(text_of("SELECT field FROM sync_pending"), "face_person");
  auto c = connection();
  // A pass that finds nothing it can carry out succeeds with a count of 0 and must leave the op
  // queued, or the second pass below would have nothing to do.
  auto none = apply_pending_in_place(*c);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, 0u);  // still no face
  add_face(kFaces[0]);
  auto carried = apply_pending_in_place(*c);
  ASSERT_TRUE(carried);
  EXPECT_EQ(*carried, 1u);
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM sync_pending"), "0");
  // The parentheses matter: || binds tighter than = in SQLite. The two digits are the match with
  // Ann and the user flag, which survived the wait.
  EXPECT_EQ(text_of("SELECT (person_id = '" + kAnn.to_string() + "') || assigned_by_user FROM faces"), "11");
  EXPECT_EQ(text_of("SELECT person_names FROM assets_fts_map"), "Ann");
}

// Every catalogue that has received the same operations, in whatever order, holds the same
// people, faces and searchable names.
TEST(PersonOpsOrder, MergesAndDeletionsConvergeInAnyOrder) {
  // Wall values rise with the position, so this is the order of the clocks. Ann's merge ends at
  // Bea and Cy's at Ann, while Bea's is cleared by op 12; Ann's deletion at 10 is withdrawn at 11.
  // The second face's user assignment at 13 beats the automatic one at 5 in source and in clock.
  const std::vector<Op> ops = {
      peer_op(1, PersonKey{kAnn}, OpField::PersonName, std::string("Ann")),
      peer_op(2, PersonKey{kBea}, OpField::PersonName, std::string("Bea")),
      peer_op(3, PersonKey{kCy}, OpField::PersonName, std::string("Cy")),
      peer_op(4, FaceKey{kFaces[0]}, OpField::FacePerson, FaceAssignment{kAnn, OpSource::Automatic}),
      peer_op(5, FaceKey{kFaces[1]}, OpField::FacePerson, FaceAssignment{kBea, OpSource::Automatic}),
      peer_op(6, FaceKey{kFaces[2]}, OpField::FacePerson, FaceAssignment{kCy, OpSource::User}),
      peer_op(7, PersonKey{kAnn}, OpField::PersonMergedInto, kBea),
      peer_op(8, PersonKey{kBea}, OpField::PersonMergedInto, kCy),
      peer_op(9, PersonKey{kCy}, OpField::PersonMergedInto, kAnn),  // a cycle until Bea's merge is undone
      peer_op(10, PersonKey{kAnn}, OpField::PersonDeleted, true),
      peer_op(11, PersonKey{kAnn}, OpField::PersonDeleted, false),
      peer_op(12, PersonKey{kBea}, OpField::PersonMergedInto, std::monostate{}),
      peer_op(13, FaceKey{kFaces[1]}, OpField::FacePerson, FaceAssignment{kAnn, OpSource::User}),
  };
  const auto end_state = [&](const std::vector<Op>& order) {
    testing::TempDir dir;
    auto pool = catalog_initialize(dir / "catalog.db");
    EXPECT_TRUE(pool);
    // EXPECT does not leave the lambda, and ASSERT cannot be used where a value is returned, so a
    // failed opening needs a return of its own.
    if (!pool) return std::string();
    std::string dump;
    {
      // The inner block gives the connection back before the pool is closed; dump lives outside it
      // to be returned.
      auto c = pool->acquire().value();
      EXPECT_TRUE(c->execute("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) "
                             "VALUES ('" + kAsset.to_string() + "', 'photo', 'a.jpg', x'00', 'a.jpg', 0)"));
      FtsTexts texts;
      texts.filename = "a.jpg";
      EXPECT_TRUE(fts_row_upsert(*c, kAsset, texts));
      for (const Uuid& face : kFaces) {
        EXPECT_TRUE(c->execute("INSERT INTO faces (id, asset_id) VALUES ('" + face.to_string() + "', '" +
                               kAsset.to_string() + "')"));
      }
      ApplyStats stats;
      for (const Op& op : order) EXPECT_TRUE(apply_op_batch(*c, op, stats));
      // IFNULL is needed because joining a NULL with || gives NULL and would lose the whole line.
      // The three queries give one text column each, which the loop below reads.
      for (const char* sql : {"SELECT id || ' ' || IFNULL(name, '-') || ' ' || IFNULL(merged_into, '-') || ' ' || "
                              "deleted || retired || ' ' || created_at || ' ' || updated_at FROM people ORDER BY id",
                              "SELECT id || ' ' || IFNULL(person_id, '-') || ' ' || IFNULL(assigned_person_id, '-') || "
                              "' ' || assigned_by_user FROM faces ORDER BY id",
                              "SELECT person_names FROM assets_fts_map"}) {
        auto statement = c->prepare(sql).value();
        while (statement.step().value()) dump += statement.column_text(0) + "\n";
      }
    }
    pool->close();
    return dump;
  };
  const std::string in_order = end_state(ops);
  // Bea's merge undone, the cycle became the chain Cy, Ann, Bea: every face stands on Bea, and
  // each person row keeps the time of its first operation.
  EXPECT_NE(in_order.find(kBea.to_string() + " Bea - 00 2 12"), std::string::npos) << in_order;
  // Cy is retired but not deleted, hence 01, and still points at Ann; the stored link stays as it
  // was given even though the faces resolve on to Bea.
  EXPECT_NE(in_order.find(kCy.to_string() + " Cy " + kAnn.to_string() + " 01 3 9"), std::string::npos) << in_order;
  EXPECT_NE(in_order.find("Bea Bea Bea\n"), std::string::npos) << in_order;
  std::vector<Op> order = ops;
  std::mt19937 random(1812);
  // Round 0 is the exact reverse, newest op first; later rounds shuffle the previous order
  // further. The fixed seed repeats the same orders on the same standard library, so the round
  // number is enough to find a failing one.
  for (int round = 0; round < 40; ++round) {
    if (round == 0) {
      std::reverse(order.begin(), order.end());
    } else {
      std::shuffle(order.begin(), order.end(), random);
    }
    ASSERT_EQ(end_state(order), in_order) << "round " << round;
  }
}

}  // namespace
}  // namespace quillory
