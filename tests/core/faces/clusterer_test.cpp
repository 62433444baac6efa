#include "core/faces/clusterer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillory::faces {
namespace {

// A unit vector whose dot product with axis 0 is `along` (the rest on its own axis `side`).
std::vector<float> near_axis0(float along, std::size_t side) {
  std::vector<float> v(512, 0.0f);
  v[0] = along;
  v[side] = std::sqrt(1.0f - along * along);
  return v;
}

std::vector<float> axis(std::size_t i) { return near_axis0(0.0f, i); }

const Uuid kA = Uuid::parse("00000000-0000-4000-8000-00000000000a").value();
const Uuid kB = Uuid::parse("00000000-0000-4000-8000-00000000000b").value();

Uuid face(int n) { return Uuid::parse("10000000-0000-4000-8000-0000000000" + std::to_string(10 + n)).value(); }

TEST(ClustererSuggest, VotesNeedTheFloorAndAClearLead) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, Uuid>> anchors;  // similarity to the query, person
    std::optional<Uuid> expected;
  };
  const std::vector<Case> cases = {
      {"below the floor", {{0.49f, kA}}, std::nullopt},
      {"one person at the floor", {{0.5f, kA}}, kA},
      {"lead of 0.08", {{0.80f, kA}, {0.72f, kB}}, std::nullopt},
      {"lead of 0.15", {{0.80f, kA}, {0.65f, kB}}, kA},
      {"a person counts once", {{0.90f, kA}, {0.85f, kA}, {0.70f, kB}}, kA},
      {"second below the floor", {{0.55f, kA}, {0.49f, kB}}, kA},
  };
  for (const Case& c : cases) {
    Clusterer clusterer;
    std::size_t side = 1;
    for (const auto& [similarity, person] : c.anchors) clusterer_add_anchor(clusterer, {near_axis0(similarity, side++), person, Uuid::new_v4()});
    EXPECT_EQ(clusterer_suggest(clusterer, axis(0)), c.expected) << c.name;
  }
}

TEST(ClustererSuggest, OnlyTheKNearestVote) {
  Clusterer clusterer;
  // B's one strong anchor is nearest and leads A's five weaker ones.
  for (std::size_t i = 0; i < 5; ++i) clusterer_add_anchor(clusterer, {near_axis0(0.6f, 1 + i), kA, Uuid::new_v4()});
  clusterer_add_anchor(clusterer, {near_axis0(0.95f, 10), kB, Uuid::new_v4()});
  EXPECT_EQ(clusterer_suggest(clusterer, axis(0)), kB);
  // Five anchors of A nearer than B's fill the five places, so B does not vote at all.
  Clusterer crowded;
  for (std::size_t i = 0; i < 5; ++i) clusterer_add_anchor(crowded, {near_axis0(0.9f, 1 + i), kA, Uuid::new_v4()});
  clusterer_add_anchor(crowded, {near_axis0(0.85f, 10), kB, Uuid::new_v4()});
  EXPECT_EQ(clusterer_suggest(crowded, axis(0)), kA);
}

TEST(ClustererAdd, AClearFaceJoinsAtOnceAndAWrongLengthIsRefused) {
  Clusterer clusterer;
  clusterer_add_anchor(clusterer, {axis(0), kA, Uuid::new_v4()});
  ASSERT_TRUE(clusterer_add(clusterer, face(1), near_axis0(0.9f, 3)));
  ASSERT_EQ(clusterer.assignments.size(), 1u);
  EXPECT_FALSE(clusterer.assignments[0].new_person);
  EXPECT_EQ(clusterer.assignments[0].person_id, kA);
  EXPECT_EQ(clusterer.anchor_persons.size(), 2u);

  ASSERT_TRUE(clusterer_add(clusterer, face(2), axis(5)));
  EXPECT_EQ(clusterer.pending_faces.size(), 1u);

  const std::vector<float> short_one(511, 0.0f);
  EXPECT_EQ(clusterer_add(clusterer, face(3), short_one).error(), "embedding dimension mismatch: expected 512, got 511");
  EXPECT_EQ(clusterer.pending_faces.size(), 1u);
  EXPECT_EQ(clusterer.assignments.size(), 1u);
}

TEST(ClustererClusterPending, TheFirstFaceOfAnEmptyLibraryBecomesANewPerson) {
  Clusterer clusterer;
  ASSERT_TRUE(clusterer_add(clusterer, face(1), axis(0)));
  EXPECT_EQ(clusterer_cluster_pending(clusterer), 1u);
  ASSERT_EQ(clusterer.assignments.size(), 1u);
  EXPECT_TRUE(clusterer.assignments[0].new_person);
  EXPECT_TRUE(clusterer.pending_faces.empty());
  EXPECT_EQ(clusterer_cluster_pending(clusterer), 0u);
}

TEST(ClustererClusterPending, LinksAtTheThresholdAndNotBelowIt) {
  Clusterer clusterer;
  ASSERT_TRUE(clusterer_add(clusterer, face(1), axis(0)));
  ASSERT_TRUE(clusterer_add(clusterer, face(2), near_axis0(0.55f, 1)));
  ASSERT_TRUE(clusterer_add(clusterer, face(3), near_axis0(0.549f, 2)));
  EXPECT_EQ(clusterer_cluster_pending(clusterer), 3u);
  ASSERT_EQ(clusterer.assignments.size(), 3u);
  const auto& a = clusterer.assignments;
  EXPECT_EQ(a[0].face_id, face(1));
  EXPECT_TRUE(a[0].new_person);
  EXPECT_EQ(a[1].face_id, face(2));
  EXPECT_FALSE(a[1].new_person);
  EXPECT_EQ(a[1].person_id, a[0].person_id);
  // Face 3 links to nobody, but the anchors the first group just made vote for its person.
  EXPECT_EQ(a[2].face_id, face(3));
  EXPECT_EQ(a[2].person_id, a[0].person_id);
  EXPECT_FALSE(a[2].new_person);
}

TEST(ClustererClusterPending, AGroupFollowsTheSuggestionOfAnyMemberAndKeepsExistingPeople) {
  Clusterer clusterer;
  // Pending faces 1, 2, 3 linked in a chain; only face 2 is near A's anchor on axis 9.
  std::vector<float> f1(512, 0.0f), f2(512, 0.0f), f3(512, 0.0f), anchor(512, 0.0f);
  f1[0] = 1.0f;
  f2[0] = 0.6f, f2[9] = 0.8f;
  f3[0] = 0.6f, f3[9] = 0.8f * 0.7f, f3[4] = std::sqrt(1.0f - 0.36f - 0.64f * 0.49f);
  ASSERT_TRUE(clusterer_add(clusterer, face(1), f1));
  ASSERT_TRUE(clusterer_add(clusterer, face(2), f2));
  ASSERT_TRUE(clusterer_add(clusterer, face(3), f3));
  ASSERT_EQ(clusterer.pending_faces.size(), 3u);
  anchor[9] = 1.0f;
  clusterer_add_anchor(clusterer, {anchor, kA, Uuid::new_v4()});
  EXPECT_EQ(clusterer_cluster_pending(clusterer), 3u);
  ASSERT_EQ(clusterer.assignments.size(), 3u);
  for (const ClusterAssignment& assignment : clusterer.assignments) {
    EXPECT_EQ(assignment.person_id, kA);
    EXPECT_FALSE(assignment.new_person);
  }
}

TEST(ClustererClusterPending, SmallGroupsWaitAndStayLinkedForTheNextPass) {
  Clusterer clusterer;
  clusterer.settings.min_group = 2;
  ASSERT_TRUE(clusterer_add(clusterer, face(1), axis(0)));
  ASSERT_TRUE(clusterer_add(clusterer, face(2), axis(1)));
  EXPECT_EQ(clusterer_cluster_pending(clusterer), 0u);
  EXPECT_EQ(clusterer.pending_faces.size(), 2u);
  EXPECT_EQ(clusterer.processed, 2u);
  ASSERT_TRUE(clusterer_add(clusterer, face(3), near_axis0(0.9f, 7)));
  EXPECT_EQ(clusterer_cluster_pending(clusterer), 2u);
  ASSERT_EQ(clusterer.pending_faces.size(), 1u);
  EXPECT_EQ(clusterer.pending_faces[0], face(2));
  EXPECT_EQ(clusterer.parents, std::vector<std::size_t>{0});
}

}  // namespace
}  // namespace quillory::faces

namespace quillory::faces {
namespace {

TEST(ClustererRefresh, MergesDeletionsAndTheUsersChoicesCountBeforeAnythingIsWritten) {
  const Uuid kC = Uuid::parse("00000000-0000-4000-8000-00000000000c").value();
  Clusterer clusterer;
  clusterer_add_anchor(clusterer, {axis(0), kA, face(1)});
  clusterer_add_anchor(clusterer, {axis(1), kB, face(2)});
  clusterer_add_anchor(clusterer, {axis(2), kC, face(3)});
  ASSERT_TRUE(clusterer_add(clusterer, face(4), near_axis0(0.9f, 7)));   // joins A at once
  ASSERT_TRUE(clusterer_add(clusterer, face(5), axis(8)));               // waits
  ASSERT_TRUE(clusterer_add(clusterer, face(6), near_axis0(0.3f, 9)));   // waits
  ASSERT_EQ(clusterer.assignments.size(), 1u);
  ASSERT_EQ(clusterer.pending_faces.size(), 2u);

  // Meanwhile A went into B, C was deleted, the user put face 4 with C and face 5 with B.
  CatalogueView view;
  view.people.members = {kA, kC};
  view.people.merged_into.emplace(kA, kB);
  view.people.deleted.insert(kC);
  view.chosen_by_user.emplace(face(4), kC);
  view.chosen_by_user.emplace(face(5), kB);
  clusterer_refresh(clusterer, view);

  EXPECT_TRUE(clusterer.assignments.empty()) << "the user's choice wins over the queued one";
  EXPECT_EQ(clusterer.pending_faces, std::vector<Uuid>{face(6)});
  // A's anchor counts for B; C's and face 4's (placed with a deleted person) are gone; face 5
  // is B's anchor now.
  EXPECT_EQ(clusterer.anchor_faces, (std::vector<Uuid>{face(1), face(2), face(5)}));
  EXPECT_EQ(clusterer.anchor_persons, (std::vector<Uuid>{kB, kB, kB}));
  EXPECT_EQ(clusterer_suggest(clusterer, near_axis0(0.8f, 20)), kB);
  EXPECT_EQ(clusterer_suggest(clusterer, axis(2)), std::nullopt) << "the anchor of C is gone";
}

TEST(ClustererRefresh, AQueuedNewPersonThatLostItsFirstFaceIsCreatedWithTheNext) {
  Clusterer clusterer;
  ASSERT_TRUE(clusterer_add(clusterer, face(1), axis(0)));
  ASSERT_TRUE(clusterer_add(clusterer, face(2), near_axis0(0.9f, 1)));
  ASSERT_EQ(clusterer_cluster_pending(clusterer), 2u);
  const Uuid created = clusterer.assignments[0].person_id;
  CatalogueView view;
  view.chosen_by_user.emplace(face(1), std::nullopt);
  clusterer_refresh(clusterer, view);
  EXPECT_EQ(clusterer.assignments, (std::vector<ClusterAssignment>{{true, face(2), created}}));
}

}  // namespace
}  // namespace quillory::faces
