/*
 * Drives command_dispatch with hand-built calls and checks when each one is answered and with
 * what. The fixture fills the process-wide state registry before a test and empties it afterwards;
 * a test that needs other states registers its own set over the fixture's. Answers of synchronous
 * commands are read straight after the call returns, while those that come from a task are awaited
 * with wait_answer. A true return says that the call was taken, not that it succeeded, since error
 * answers come with true as well.
 */
#include "app/dispatch/command_dispatch.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/boot/boot_state.h"
#include "app/dispatch/command_bindings.h"
#include "app/dispatch/command_call.h"
#include "app/dispatch/command_table.h"
#include "app/state/library_state.h"
#include "tests/app/dispatch/fake_call_peer.h"

namespace quillory {
namespace {

using testing::fake_call;
using testing::FakeAnswer;
using testing::FakeCallPeer;

class CommandDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // With this default AppConfig the theme is expected to read as "system"; the null slots leave
    // their states unregistered.
    managed_states_register(
        {std::make_shared<LibraryState>(AppConfig{}, std::nullopt), nullptr, nullptr, nullptr});
  }
  void TearDown() override { managed_states_register({}); }

  std::shared_ptr<FakeCallPeer> peer = std::make_shared<FakeCallPeer>();
};

TEST_F(CommandDispatch, LeavesUnknownNamesUnansweredForTheShell) {
  // Names match to the letter: a capital or a trailing space already makes job_cancel another
  // name.
  for (const char* name : {"Job_cancel", "job_cancel ", "nothing"}) {
    EXPECT_FALSE(command_dispatch(fake_call(name, Json::object(), peer))) << name;
  }
  EXPECT_TRUE(peer->answers().empty());
}

TEST_F(CommandDispatch, SyncCommandsAnswerBeforeReturning) {
  ASSERT_TRUE(command_dispatch(fake_call("app_theme_get", Json::object(), peer)));
  ASSERT_EQ(peer->answers().size(), 1u);
  EXPECT_EQ(peer->answers()[0].kind, FakeAnswer::Kind::Json);
  // The recorded text is serialized JSON, so the string carries its own quotes.
  EXPECT_EQ(peer->answers()[0].json_text, "\"system\"");
}

TEST_F(CommandDispatch, SyncArgumentErrorsAnswerBeforeReturning) {
  ASSERT_TRUE(command_dispatch(fake_call("library_settings_get", Json::object(), peer)));
  ASSERT_EQ(peer->answers().size(), 1u);
  EXPECT_EQ(peer->answers()[0].kind, FakeAnswer::Kind::Error);
  EXPECT_EQ(
      peer->answers()[0].error,
      "invalid argument `key` of command `library_settings_get`: command `library_settings_get` is missing "
      "the required key `key`");
}

TEST_F(CommandDispatch, CommandsOfSubsystemsNotBuiltSayTheyAreNotAvailable) {
  // Every command still on the list that takes no arguments (arguments are read first),
  // synchronous ones answered at once and the others from their task.
  for (const CommandSpec& spec : command_table()) {
    if (!command_unavailable(spec.name) || !spec.params.empty()) continue;
    const std::string name(spec.name);
    // A new peer for each command, because wait_answer returns the first answer recorded and a
    // shared peer would keep handing back the first command's.
    auto each = std::make_shared<FakeCallPeer>();
    ASSERT_TRUE(command_dispatch(fake_call(name.c_str(), Json::object(), each)));
    std::optional<FakeAnswer> answer = each->wait_answer();
    ASSERT_TRUE(answer) << name;
    EXPECT_EQ(answer->kind, FakeAnswer::Kind::Error) << name;
    EXPECT_EQ(answer->error, name + " is not available in this build");
  }
}

TEST_F(CommandDispatch, AsyncArgumentErrorsAreAnsweredFromTheTask) {
  ASSERT_TRUE(command_dispatch(fake_call("library_open_at", R"({"path": 3})"_json, peer)));
  std::optional<FakeAnswer> answer = peer->wait_answer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->error,
            "invalid argument `path` of command `library_open_at`: expected a string, found the number 3");
  // wait_answer returns as soon as one answer exists, so the count is checked apart from it to
  // catch a second.
  EXPECT_EQ(peer->answers().size(), 1u);
}

TEST_F(CommandDispatch, AMissingStateIsAnsweredWithAnErrorNamingItsKey) {
  managed_states_register({});
  ASSERT_TRUE(command_dispatch(fake_call("app_theme_get", Json::object(), peer)));
  ASSERT_EQ(peer->answers().size(), 1u);
  EXPECT_EQ(peer->answers()[0].error,
            "command `app_theme_get` needs the state `state`, which is not registered");
}

// A command that fails in a way its handler did not foresee still answers, on either thread.
TEST_F(CommandDispatch, AnExceptionFromAHandlerBecomesItsErrorAnswer) {
  // boot_quit runs this callback, and the exception's what() text must end up behind "boot_quit
  // failed: ".
  managed_states_register({nullptr, std::make_shared<BootState>(nullptr, [] { throw std::runtime_error("the loop is gone"); }),
                           nullptr, nullptr});
  ASSERT_TRUE(command_dispatch(fake_call("boot_quit", Json::object(), peer)));
  ASSERT_EQ(peer->answers().size(), 1u);
  EXPECT_EQ(peer->answers()[0].error, "boot_quit failed: the loop is gone");
}

}  // namespace
}  // namespace quillory
