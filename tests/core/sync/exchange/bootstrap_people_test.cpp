// A computer that starts from a snapshot takes its people from it: its own faces follow the
// merges the snapshot holds, and the person names searched for its photos follow the faces.
#include <gtest/gtest.h>

#include "core/text_index/text_index.h"
#include "core/library/library_paths.h"
#include "core/sync/exchange/segment_files.h"
#include "core/sync/exchange/snapshot_files.h"
#include "core/sync/exchange/snapshot_writer.h"
#include "tests/core/sync/exchange/computers.h"

namespace quillory::testing {
namespace {

constexpr std::int64_t kDay = 86'400'000;
const Uuid kAnn = *Uuid::parse("00000000-0000-4000-8000-00000000a001");
const Uuid kBea = *Uuid::parse("00000000-0000-4000-8000-00000000b002");
const std::string kAsset = "00000000-0000-4000-8000-000000000001";  // insert_asset(1, ...)

TEST(BootstrapPeople, TheLocalFacesAndTheirSearchNamesFollowTheSnapshotsMerges) {
  SharedLibrary library;
  auto& a = library.add_computer();
  a.insert_asset(1, hash_of(1));
  a.change(PersonKey{kAnn}, OpField::PersonName, std::string("Ann"));
  a.change(PersonKey{kBea}, OpField::PersonName, std::string("Bea"));
  a.change(PersonKey{kAnn}, OpField::PersonMergedInto, kBea);
  ASSERT_TRUE(a.flush());
  a.clock.set(a.clock.now() + kDay);
  ASSERT_TRUE(snapshot_write(a.site()));
  ASSERT_EQ(snapshot_list(*a.share, snapshots_dir(library.root())).value().size(), 1u);
  // A later change, and the first segment pruned: a new computer cannot read all it lacks.
  a.change(SettingKey{"theme"}, OpField::Setting, Json("dark"));
  ASSERT_TRUE(a.flush());
  ASSERT_TRUE(std::filesystem::remove(device_sync_dir(library.root(), a.device) / segment_file_name(1)));

  // The joining computer found the faces itself and put them on the people of the shared results,
  // before it knew their names or the merge.
  auto& b = library.add_computer(a.clock.now());
  b.insert_asset(1, hash_of(1));
  b.exec("INSERT INTO people (id, created_at, updated_at) VALUES ('" + kAnn.to_string() + "', 1, 1), ('" +
         kBea.to_string() + "', 1, 1)");
  b.exec("INSERT INTO faces (id, asset_id, person_id) VALUES ('f0000000-0000-4000-8000-000000000001', '" + kAsset +
         "', '" + kAnn.to_string() + "'), ('f0000000-0000-4000-8000-000000000002', '" + kAsset + "', '" +
         kBea.to_string() + "')");
  {
    auto c = b.pool.acquire().value();
    FtsTexts texts;
    texts.filename = "a.jpg";
    ASSERT_TRUE(fts_row_upsert(*c, *Uuid::parse(kAsset), texts));
  }

  const auto pulled = b.pull();
  ASSERT_TRUE(pulled) << pulled.error().message();
  EXPECT_TRUE(pulled->bootstrapped);
  EXPECT_EQ(b.text_of("SELECT group_concat(name || retired, ' ') FROM (SELECT * FROM people ORDER BY id)"),
            "Ann1 Bea0");
  EXPECT_EQ(b.text_of("SELECT group_concat((person_id = '" + kBea.to_string() + "') || IFNULL(assigned_person_id = '" +
                      kAnn.to_string() + "', '-'), ' ') FROM (SELECT * FROM faces ORDER BY id)"),
            "11 1-");
  EXPECT_EQ(b.text_of("SELECT person_names FROM assets_fts_map"), "Bea Bea");
  EXPECT_EQ(b.text_of("SELECT count(*) FROM assets_fts WHERE assets_fts MATCH 'person_names : Bea'"), "1");
}

}  // namespace
}  // namespace quillory::testing
