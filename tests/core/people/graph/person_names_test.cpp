#include "core/people/graph/person_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/people/graph/people_catalogue.h"

namespace quillory {
namespace {

class PersonNames : public testing::PeopleCatalogue {
 protected:
  Status<LibraryError> refresh(const std::vector<std::string>& assets) { return person_names_refresh_fts(c(), assets); }
};

TEST_F(PersonNames, EveryFaceOfANamedPersonCountsOnce) {
  add_person({1, "Anna", std::nullopt});
  add_person({2, std::nullopt, std::nullopt});
  exec("UPDATE people SET hidden = 1 WHERE id = '" + testing::person(1) + "'");  // hidden people are still found
  add_asset(1);
  add_asset(2);
  add_asset(3, false);
  add_face(1, 1, 1);
  add_face(2, 1, 2);
  add_face(3, 1, 1);
  add_face(4, 2, 2);
  add_face(5, 3, 1);
  ASSERT_TRUE(refresh({testing::asset(1), testing::asset(2), testing::asset(3)}));
  EXPECT_EQ(names_of(1), "Anna Anna");
  EXPECT_EQ(names_of(2), "");
  EXPECT_EQ(names_of(3), "none");  // a name never makes an entry
  EXPECT_EQ(matching("Anna"), std::vector<std::string>{testing::asset(1)});
  // The person's name goes: the entry loses it, and the index with it.
  exec("UPDATE people SET name = NULL");
  ASSERT_TRUE(refresh({testing::asset(1)}));
  EXPECT_EQ(names_of(1), "");
  EXPECT_TRUE(matching("Anna").empty());
}

TEST_F(PersonNames, AnAssetIdThatIsNoUuidStopsTheRefresh) {
  add_person({1, "Anna", std::nullopt});
  add_asset(1);
  add_asset(2);
  add_face(1, 1, 1);
  add_face(2, 2, 1);
  auto refreshed = refresh({testing::asset(1), "not an id", testing::asset(2)});
  ASSERT_FALSE(refreshed);
  EXPECT_EQ(refreshed.error().kind, LibraryErrorKind::Io);
  EXPECT_EQ(names_of(1), "Anna");
  EXPECT_EQ(names_of(2), "");
}

}  // namespace
}  // namespace quillory
