/*
 * Calls the maintenance, reaper and settings commands as plain functions, without the dispatcher,
 * and compares their answers as text. The base fixture opens a library on a clock the tests move,
 * but the commands look for it in the LibraryState, which starts empty. A test therefore calls
 * install() first, unless it wants the answer given when no library is open.
 */
#include "app/commands/maintenance_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/library_settings_commands.h"
#include "app/dispatch/command_table.h"
#include "app/state/library_state.h"
#include "core/oplog/oplog.h"
#include "core/library/library_settings.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

using testing::hash_of;

class HousekeepingCommands : public testing::OpenLibraryTest {
 protected:
  void SetUp() override {
    OpenLibraryTest::SetUp();
    state_ = std::make_shared<LibraryState>(AppConfig{}, std::nullopt);
  }
  // The state may share the library after install(), so it lets go before the base fixture takes
  // the library down.
  void TearDown() override {
    state_.reset();
    OpenLibraryTest::TearDown();
  }
  void install() { state_->set_current(library_); }

  // Builds the call the dispatcher would otherwise make. The name must be in the command table,
  // since the arguments are made from its spec, and there is no peer to answer to.
  CommandCall call(std::string_view name, std::vector<ArgValue> args = {}) {
    const CommandSpec* spec = command_find(name);
    EXPECT_NE(spec, nullptr) << name;
    return CommandCall{spec, Arguments(*spec, std::move(args)), ManagedStates{state_, nullptr, nullptr, nullptr},
                       nullptr};
  }
  // The answer's compact JSON text, or "error: " and the error text.
  static std::string text_of(const CommandOutcome& outcome) {
    if (!outcome) return "error: " + outcome.error();
    return std::get<Json>(*outcome).dump();
  }
  // For the commands that are coroutines. Two results are nested here: the outer one says whether
  // block_on finished the wait, the inner one is the command's own outcome. Only a failure of the
  // outer one fails the test; a command's error comes back as text.
  std::string run(asio::awaitable<CommandOutcome> (*command)(CommandCall), std::string_view name) {
    auto outcome = block_on(command(call(name)));
    EXPECT_TRUE(outcome) << outcome.error().text();
    return outcome ? text_of(*outcome) : "";
  }

  std::shared_ptr<LibraryState> state_;
};

TEST_F(HousekeepingCommands, WithoutALibraryEveryCommandSaysSo) {
  const std::string none = "error: no library is currently open";
  EXPECT_EQ(text_of(library_maintenance_status(call("library_maintenance_status"))), none);
  EXPECT_EQ(text_of(library_settings_get(call("library_settings_get", {std::string("k")}))), none);
  EXPECT_EQ(run(library_maintenance_run, "library_maintenance_run"), none);
  EXPECT_EQ(run(library_maintenance_run_if_due, "library_maintenance_run_if_due"), none);
  EXPECT_EQ(run(library_reaper_run_if_due, "library_reaper_run_if_due"), none);
}

TEST_F(HousekeepingCommands, MaintenanceRunsWhenDueAndReportsItsStatus) {
  install();
  EXPECT_EQ(text_of(library_maintenance_status(call("library_maintenance_status"))),
            R"({"last_run_unix_ms":null,"integrity_ok":null})");
  EXPECT_EQ(run(library_maintenance_run_if_due, "library_maintenance_run_if_due"), R"({"integrity_ok":true})");
  clock_->advance(1000);
  // One second after the first run nothing is due, and the answer is null instead of a report.
  EXPECT_EQ(run(library_maintenance_run_if_due, "library_maintenance_run_if_due"), "null");
  // The plain run does not ask whether it is due. It also moves the recorded time, so the status
  // below shows kStart + 1000 and not kStart.
  EXPECT_EQ(run(library_maintenance_run, "library_maintenance_run"), R"({"integrity_ok":true})");
  EXPECT_EQ(text_of(library_maintenance_status(call("library_maintenance_status"))),
            R"({"last_run_unix_ms":)" + std::to_string(kStart + 1000) + R"(,"integrity_ok":true})");
}

TEST_F(HousekeepingCommands, TheReaperAnswersItsCountOncePerDay) {
  install();
  add_asset(hash_of(1), "a.jpg", 0);
  EXPECT_EQ(run(library_reaper_run_if_due, "library_reaper_run_if_due"), "1");
  // The clock has not moved since the first call, so the reaper is not due. Null tells that apart
  // from a run, which answers a count.
  EXPECT_EQ(run(library_reaper_run_if_due, "library_reaper_run_if_due"), "null");
}

TEST_F(HousekeepingCommands, SettingsGetAnswersTheCachedValueOrNull) {
  install();
  ASSERT_TRUE(library_setting_set(library(), "grid.columns", Json(6)));
  EXPECT_EQ(text_of(library_settings_get(call("library_settings_get", {std::string("grid.columns")}))), "6");
  // A key that was never set is no error: it answers null.
  EXPECT_EQ(text_of(library_settings_get(call("library_settings_get", {std::string("never.set")}))), "null");
}

}  // namespace
}  // namespace quillory
