#include "app/commands/program_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/dispatch/command_call.h"
#include "app/dispatch/command_dispatch.h"
#include "app/state/library_state.h"
#include "platform/files.h"
#include "tests/app/dispatch/fake_call_peer.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::fake_call;
using testing::FakeAnswer;
using testing::FakeCallPeer;

class ThemeCommands : public ::testing::Test {
 protected:
  void use_state(std::optional<std::filesystem::path> config_path) {
    state = std::make_shared<LibraryState>(AppConfig{}, std::move(config_path));
    managed_states_register({state, nullptr, nullptr, nullptr});
  }
  void TearDown() override { managed_states_register({}); }

  FakeAnswer call(const char* command, Json args) {
    auto peer = std::make_shared<FakeCallPeer>();
    EXPECT_TRUE(command_dispatch(fake_call(command, std::move(args), peer)));
    EXPECT_EQ(peer->answers().size(), 1u);
    return peer->answers().at(0);
  }

  testing::TempDir dir;
  std::shared_ptr<LibraryState> state;
};

TEST_F(ThemeCommands, RememberWritesTheThemeAndGetAnswersIt) {
  const std::filesystem::path path = dir / "quillory" / "config.json";
  use_state(path);
  EXPECT_EQ(call("app_theme_get", Json::object()).json_text, "\"system\"");
  FakeAnswer remembered = call("app_theme_remember", R"({"mode": "dark"})"_json);
  EXPECT_EQ(remembered.kind, FakeAnswer::Kind::Json);
  EXPECT_EQ(remembered.json_text, "null");
  EXPECT_EQ(call("app_theme_get", Json::object()).json_text, "\"dark\"");
  EXPECT_EQ(app_config_read(path).theme_mode, ThemeMode::Dark);
}

TEST_F(ThemeCommands, WithoutAConfigPathRememberFailsButTheThemeStaysInMemory) {
  use_state(std::nullopt);
  FakeAnswer failed = call("app_theme_remember", R"({"mode": "light"})"_json);
  EXPECT_EQ(failed.kind, FakeAnswer::Kind::Error);
  EXPECT_EQ(
      failed.error,
      "failed to remember the Light theme for the splash: no app config path available to persist the app "
      "config");
  EXPECT_EQ(call("app_theme_get", Json::object()).json_text, "\"light\"");
}

TEST_F(ThemeCommands, AnUnknownModeIsRefusedAndNothingIsSaved) {
  const std::filesystem::path path = dir / "config.json";
  use_state(path);
  FakeAnswer refused = call("app_theme_remember", R"({"mode": "Dark"})"_json);
  EXPECT_EQ(refused.kind, FakeAnswer::Kind::Error);
  EXPECT_EQ(refused.error,
            "invalid argument `mode` of command `app_theme_remember`: unknown name `Dark`, expected one of "
            "`light`, "
            "`dark`, `system`");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(call("app_theme_get", Json::object()).json_text, "\"system\"");
}

}  // namespace
}  // namespace quillory
