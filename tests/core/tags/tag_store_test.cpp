// The tag pass's candidates and statuses, and what the tag commands read.
#include "core/tags/tag_store.h"

#include <gtest/gtest.h>

#include "core/tags/tag_queries.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

class TagStore : public testing::OpenLibraryTest {
 protected:
  std::string asset(std::string_view kind, std::int64_t imported_at, std::optional<int> thumb_size = 512) {
    const std::string id = Uuid::new_v4().to_string();
    exec("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES ('" + id +
         "', '" + std::string(kind) + "', 'o/" + id + "', x'" + testing::hash_of(++assets_).to_hex() + "', 'f', " +
         std::to_string(imported_at) + ")");
    if (thumb_size) {
      exec("INSERT INTO thumbs (asset_id, size, path, width, height, generated_at) VALUES ('" + id + "', " +
           std::to_string(*thumb_size) + ", 't/" + id + ".webp', 512, 384, 1)");
    }
    return id;
  }
  std::vector<std::string> batch(std::optional<std::int64_t> since = std::nullopt, std::uint32_t limit = 32) {
    auto got = tag_pending_batch(library().pool, limit, since);
    EXPECT_TRUE(got) << got.error().message();
    std::vector<std::string> ids;
    if (got) {
      for (const TagCandidate& c : *got) {
        EXPECT_EQ(c.path, "t/" + c.id.to_string() + ".webp");
        ids.push_back(c.id.to_string());
      }
    }
    return ids;
  }
  std::uint32_t pending(std::optional<std::int64_t> since = std::nullopt) {
    auto got = tag_pending_count(library().pool, since);
    EXPECT_TRUE(got) << got.error().message();
    return got.value_or(99);
  }
  int assets_ = 0;
};

TEST_F(TagStore, CandidatesArePendingLiveAssetsWithA512Thumbnail) {
  EXPECT_EQ(pending(), 0u);
  EXPECT_TRUE(batch().empty());
  const std::string photo = asset("photo", 30);
  const std::string video = asset("video", 10);
  const std::string live = asset("live_photo", 20);
  asset("photo", 5, 256);           // only a smaller thumbnail
  asset("photo", 5, std::nullopt);  // no thumbnail yet
  asset("other", 5);
  const std::string trashed = asset("photo", 5);
  exec("UPDATE assets SET deleted_at = 1 WHERE id = '" + trashed + "'");
  const std::string missing = asset("photo", 5);
  exec("UPDATE assets SET missing_since = 1 WHERE id = '" + missing + "'");
  const std::string tagged = asset("video", 5);
  exec("UPDATE assets SET tag_status = 'tagged' WHERE id = '" + tagged + "'");

  EXPECT_EQ(pending(), 3u);
  EXPECT_EQ(batch(), (std::vector<std::string>{video, live, photo}));
  EXPECT_EQ(batch(std::nullopt, 2), (std::vector<std::string>{video, live}));
  // The bound is inclusive.
  EXPECT_EQ(pending(20), 2u);
  EXPECT_EQ(batch(20), (std::vector<std::string>{live, photo}));
  EXPECT_EQ(pending(21), 1u);
}

TEST_F(TagStore, StatusesMoveAssetsOutOfTheCandidates) {
  const std::string a = asset("photo", 1);
  const std::string b = asset("photo", 2);
  ASSERT_TRUE(scan_status_set(library().pool, kTagStatus, *Uuid::parse(a), TagStatus::DecodeFailed));
  {
    auto c = connection();
    ASSERT_TRUE(scan_status_set(*c, kTagStatus, *Uuid::parse(b), TagStatus::ProcessingFailed));
  }
  ASSERT_TRUE(scan_status_set(library().pool, kTagStatus, Uuid::new_v4(), TagStatus::Tagged));  // no such row: nothing changes
  EXPECT_EQ(texts("SELECT tag_status FROM assets ORDER BY imported_at"),
            (std::vector<std::string>{"decode_failed", "processing_failed"}));
  EXPECT_EQ(pending(), 0u);
}

TEST_F(TagStore, ABadStoredIdFailsTheBatch) {
  asset("photo", 1);
  {
    auto c = connection();
    ASSERT_TRUE(c->execute("PRAGMA foreign_keys = OFF; UPDATE thumbs SET asset_id = 'not-a-uuid'; "
                           "UPDATE assets SET id = 'not-a-uuid'; PRAGMA foreign_keys = ON"));
  }
  auto got = tag_pending_batch(library().pool, 32, std::nullopt);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "stored asset id is not a UUID: not-a-uuid");
}

TEST_F(TagStore, CommandQueriesReadLabelsCountsAndSelections) {
  auto label = [&](const std::string& id, const std::string& label_id, double p) {
    exec("INSERT INTO asset_tags (asset_id, label_id, probability) VALUES ('" + id + "', '" + label_id + "', " +
         std::to_string(p) + ")");
  };
  const std::string a = asset("photo", 1);
  const std::string b = asset("video", 2);
  const std::string trashed = asset("photo", 3);
  label(a, "dog", 0.5), label(a, "beach", 0.5), label(a, "sea", 0.9);
  label(b, "dog", 0.7), label(b, "zzz_unknown", 0.2);
  label(trashed, "dog", 0.9);
  exec("UPDATE assets SET deleted_at = 1, tag_status = 'tagged' WHERE id = '" + trashed + "'");
  exec("UPDATE assets SET tag_status = 'tagged' WHERE id = '" + a + "'");

  auto ids = asset_label_ids(library().pool, *Uuid::parse(a));
  ASSERT_TRUE(ids);
  EXPECT_EQ(*ids, (std::vector<std::string>{"sea", "beach", "dog"}));
  EXPECT_TRUE(asset_label_ids(library().pool, Uuid::new_v4())->empty());
  EXPECT_EQ(tagged_count(library().pool).value(), 1u);

  using Counts = std::vector<std::pair<std::string, std::uint32_t>>;
  EXPECT_EQ(library_label_counts(library().pool, {}).value(),
            (Counts{{"beach", 1}, {"dog", 2}, {"sea", 1}, {"zzz_unknown", 1}}));
  EXPECT_EQ(library_label_counts(library().pool, {"dog", "dog"}).value(),
            (Counts{{"beach", 1}, {"dog", 2}, {"sea", 1}, {"zzz_unknown", 1}}));
  EXPECT_EQ(library_label_counts(library().pool, {"sea", "dog"}).value(), (Counts{{"beach", 1}, {"dog", 1}, {"sea", 1}}));
  EXPECT_TRUE(library_label_counts(library().pool, {"owl"}).value().empty());
}

}  // namespace
}  // namespace quillory
