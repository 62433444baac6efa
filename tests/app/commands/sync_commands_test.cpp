// The sync commands as the pages call them, over the page's WebSocket.
#include <gtest/gtest.h>

#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"

namespace quillory {
namespace {

TEST(SyncStatusCommand, ReportsTheLinkTheOutboxAndTheLastSync) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  EXPECT_EQ(program.error("library_sync_status"), "no library is currently open");

  ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready");
  const Json fresh = program.ok("library_sync_status");
  EXPECT_EQ(json_write_compact(fresh),
            R"({"volume_kind":"local","link":"online","waiting_changes":0,"synced_at_ms":null,"remote_changes":0,)"
            R"("pull_error":null,"scan_error":null,"share_error":null})");

  // No sync loop runs in this program: the journaled change waits.
  program.ok("library_settings_set", R"({"key":"sync.test","value":1})"_json);
  EXPECT_EQ(program.ok("library_sync_status")["waiting_changes"], 1);
}

}  // namespace
}  // namespace quillory
