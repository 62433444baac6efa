// The exchange run on an open library through its site: its own segments land in its device
// directory, and what other computers publish reaches its catalogue, counter and settings cache.
#include <gtest/gtest.h>

#include "core/library/library_paths.h"
#include "core/oplog/oplog.h"
#include "core/sync/exchange/exchange.h"
#include "core/sync/exchange/segment_files.h"
#include "tests/core/library/open_fixture.h"
#include "tests/core/sync/exchange/computers.h"

namespace quillory::testing {
namespace {

TEST(LibrarySite, AnOpenLibraryExchangesWithAnotherComputer) {
  TempDir tmp;
  const auto root = tmp.path() / "library";
  make_library_root(root);
  const auto context = make_context(tmp.path() / "local");
  auto library = open_library_stages(root, context).value();
  const auto site = library_sync_site(*library);
  EXPECT_EQ(site.catalogue_path, library_catalog_path(context.local_data_dir, library->manifest.library_uuid));
  EXPECT_EQ(site.device, library->identity.id);

  ASSERT_TRUE(library_setting_set(*library, "theme", Json("dark")));
  auto flushed = writer_flush_outbox(site);
  ASSERT_TRUE(flushed) << flushed.error().message();
  EXPECT_EQ(journal_segment_list(*site.share, device_sync_dir(root, library->identity.id)).value(),
            std::vector<std::uint64_t>{1});

  Computer other(root, tmp.path() / "other.db", std::make_shared<HeldFiles>(), 5, library->clock->now() + 1000);
  ASSERT_TRUE(other.pull());
  EXPECT_EQ(other.text_of("SELECT value_json FROM library_settings WHERE key = 'theme'"), "\"dark\"");
  other.change(SettingKey{"theme"}, OpField::Setting, Json("light"));
  ASSERT_TRUE(other.flush());

  auto pulled = reader_pull_peers(site);
  ASSERT_TRUE(pulled) << pulled.error().message();
  EXPECT_EQ(pulled->applied, 1u);
  EXPECT_EQ(library->counters.remote_ops_applied.load(), 1u);
  EXPECT_EQ(library_setting_get(*library, "theme"), Json("light"));
}

}  // namespace
}  // namespace quillory::testing
