// The update check against an update service on a loopback port.
#include <gtest/gtest.h>

#include <string>

#include "app/services/update_check.h"
#include "core/compute/task.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/scoped_env.h"

namespace quillory {
namespace {

using testing::CannedAnswer;
using testing::LoopbackHttpServer;

// Passes no saved address, so the service comes from QUILLORY_UPDATES_URL alone. Two results are
// nested: the outer one tells whether the task ran, and the inner one, which is returned, is the
// check's own answer or error text.
Result<UpdateInfo, std::string> check(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  auto ran = block_on(update_check_run(std::nullopt, UpdateCheckOptions{timeout}));
  EXPECT_TRUE(ran.has_value());
  return std::move(*ran);
}

// Folds success and failure into one string, so a single comparison covers both and a mismatch
// prints whichever came back.
std::string answer_json(const Result<UpdateInfo, std::string>& result) {
  return result ? json_write_compact(update_info_json(*result)) : "error: " + result.error();
}

TEST(CalendarVersion, OnlyThreeRunsOfDigitsThatFit32Bits) {
  EXPECT_EQ(calendar_version_parse("2027.01.0"), (CalendarVersion{2027, 1, 0}));
  // 4294967295 is the largest 32-bit value. One more, in the list below, is refused and not
  // wrapped round to 0.
  EXPECT_EQ(calendar_version_parse("4294967295.0.0"), (CalendarVersion{4294967295u, 0, 0}));
  // A leading zero is fine, as "01" above reads as 1, but a sign, a blank at either end, a suffix,
  // an empty run or a fourth run is refused.
  for (const char* bad : {"2026.12.0-beta", "v2027.1.0", "2027.1", "2027.1.0.1", "2027..0", "4294967296.1.0", "",
                          " 2027.1.0", "2027.+1.0", "2027.1.0 "}) {
    EXPECT_FALSE(calendar_version_parse(bad)) << bad;
  }
}

class UpdateService : public ::testing::Test {
 protected:
  // Starts a new server for each call and points the variable at it. The new server is built
  // before the old one is destroyed, and its request list starts empty. The handler holds its own
  // copy of the answer, so the argument need not live on.
  void serve(CannedAnswer answer) {
    server = std::make_unique<LoopbackHttpServer>([answer](const testing::SeenRequest&) { return answer; });
    env.set("QUILLORY_UPDATES_URL", server->base_url());
  }
  // Reads the address from the running server, so it must not be called after server has been
  // reset.
  std::string latest() const { return server->base_url() + "/v1/latest"; }

  testing::ScopedEnv env;
  std::unique_ptr<LoopbackHttpServer> server;
};

TEST_F(UpdateService, NewerVersionsAreOfferedAndOlderOrEqualOnesAreNot) {
  struct Case {
    std::string body;
    std::string expected;
  };
  // Stops before the port, which differs from one server to the next.
  const std::string downloads = "\"download_url\":\"http://127.0.0.1:";
  // Each expected text is only the beginning of the answer. 2026.11.9 is older than 2026.12.0
  // because 11 < 12 decides before 9 and 0 are compared. "2027.01.0" is reported as the service
  // wrote it, zero included, and the blank after its JSON does no harm.
  for (const Case& c : std::vector<Case>{
           {R"({"version":"2026.12.0"})", R"({"kind":"up_to_date","current_version":"2026.12.0","download_url":"http://127.0.0.1:)"},
           {R"({"version":"2026.11.9"})", R"({"kind":"up_to_date","current_version":"2026.12.0","download_url":"http://127.0.0.1:)"},
           {R"({"version":"2026.12.1","notes":"x"})", R"({"kind":"available","current_version":"2026.12.0","latest_version":"2026.12.1",)"},
           {R"({"version":"2027.01.0"} )", R"({"kind":"available","current_version":"2026.12.0","latest_version":"2027.01.0",)"},
       }) {
    serve(CannedAnswer{200, "OK", c.body});
    const std::string got = answer_json(check());
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.body;
    if (got.find("available") != std::string::npos) {
      EXPECT_NE(got.find(downloads), std::string::npos) << got;
      EXPECT_NE(got.find("/downloads\"}"), std::string::npos) << got;
    }
  }
  // One request and not four, because serve() replaced the server for every case and this is the
  // last one.
  ASSERT_EQ(server->requests().size(), 1u);
  EXPECT_EQ(server->requests()[0].method, "GET");
  EXPECT_EQ(server->requests()[0].target, "/v1/latest");
  EXPECT_EQ(server->requests()[0].headers.find("user-agent"), std::string::npos);
}

TEST_F(UpdateService, UnusableAnswersFailWithTheAddress) {
  struct Case {
    CannedAnswer answer;
    std::string expected_after_address;
  };
  // The reasons "Busy" and "Gone" do not appear in the errors: the wording follows the status
  // number. 299 passes as a success and fails only on its body. The last two expectations stop at
  // the colon, leaving the JSON parser's own wording open.
  for (const Case& c : std::vector<Case>{
           {{503, "Busy", "{}"}, " answered 503 Service Unavailable"},
           {{404, "Gone", ""}, " answered 404 Not Found"},
           {{299, "Odd", "{}"}, " sent no release version: missing field `version`"},
           {{200, "OK", "{}"}, " sent no release version: missing field `version`"},
           {{200, "OK", R"({"version":2027})"}, " sent no release version: `version` is not a string"},
           {{200, "OK", R"({"version":"2027.1.0"} x)"}, " sent no release version: "},
           {{200, "OK", "not json"}, " sent no release version: "},
       }) {
    serve(c.answer);
    const Result<UpdateInfo, std::string> result = check();
    ASSERT_FALSE(result) << c.answer.status;
    EXPECT_EQ(result.error().substr(0, latest().size() + c.expected_after_address.size()),
              latest() + c.expected_after_address);
  }
  // The answer is sound JSON with a string version, so it fails a step later, in reading the
  // version, and that error carries no address.
  serve({200, "OK", R"({"version":"2027.1"})"});
  EXPECT_EQ(answer_json(check()), "error: not a calendar version: 2027.1");
}

TEST_F(UpdateService, AnAnswerOverSixtyFourKibibytesIsAFailedCheck) {
  std::string padded = R"({"version":"2027.1.0","padding":")";
  // The padding alone is as long as the limit, so the text around it takes the body over. The JSON
  // is well formed and its version is newer, which leaves size as the only ground for refusal.
  padded += std::string(kUpdateAnswerMaxBytes, 'x') + "\"}";
  serve({200, "OK", padded});
  const Result<UpdateInfo, std::string> result = check();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), latest() + " sent no release version: the answer is larger than 65536 bytes");

  serve({503, "Busy", padded});  // the status still decides first
  const Result<UpdateInfo, std::string> busy = check();
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error(), latest() + " answered 503 Service Unavailable");

  std::string fits = R"({"version":"2027.1.0","padding":")";
  // The opening text is 33 characters and the closing quote and brace are 2, so 65536 - 33 - 2 =
  // 65501 fill characters give exactly 65536 bytes. The limit itself is still accepted.
  fits += std::string(kUpdateAnswerMaxBytes - fits.size() - 2, 'x') + "\"}";
  ASSERT_EQ(fits.size(), kUpdateAnswerMaxBytes);
  serve({200, "OK", fits});
  EXPECT_TRUE(check());
}

TEST_F(UpdateService, AStallPastTheTimeoutAndAnUnreachableServiceCannotBeReached) {
  // The answer would come long after the timeout, which a busy machine stretches a little.
  serve({200, "OK", R"({"version":"2027.1.0"})", std::chrono::milliseconds(20000)});
  const auto started = std::chrono::steady_clock::now();
  const Result<UpdateInfo, std::string> stalled = check(std::chrono::milliseconds(300));
  // The answer is held back for 20 s, so returning within 10 s shows that the 300 ms timeout ended
  // the wait and not the answer.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  ASSERT_FALSE(stalled);
  // rfind with position 0 matches only at the start, so this checks a prefix and leaves the
  // network error's wording open.
  EXPECT_EQ(stalled.error().rfind("could not reach " + latest() + ": ", 0), 0u) << stalled.error();

  // The address is copied first because latest() needs the server that the next line destroys. The
  // variable still names the closed port.
  const std::string closed = server->base_url();
  server.reset();
  const Result<UpdateInfo, std::string> refused = check();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().rfind("could not reach " + closed + "/v1/latest: ", 0), 0u) << refused.error();

}

TEST_F(UpdateService, WithNoServiceSetNothingIsAskedAndASavedAddressServesAsTheVariable) {
  serve({200, "OK", R"({"version":"2026.12.0"})"});
  const std::string saved = server->base_url();
  // An empty variable counts as no service, just like an unset one. The unset case comes last,
  // which leaves the variable unset for the saved address below.
  for (const std::optional<std::string>& variable : {std::optional<std::string>(""), std::optional<std::string>()}) {
    env.set("QUILLORY_UPDATES_URL", variable);
    EXPECT_EQ(answer_json(check()), "error: " + std::string(kNoUpdateService));
  }
  // The server is still running here, so a request sent by mistake would have been recorded.
  EXPECT_TRUE(server->requests().empty());
  auto ran = block_on(update_check_run(saved));
  ASSERT_TRUE(ran.has_value());
  EXPECT_EQ(answer_json(*ran), R"({"kind":"up_to_date","current_version":"2026.12.0","download_url":")" + saved + R"(/downloads"})");
  EXPECT_EQ(server->requests().size(), 1u);
}

TEST(UpdateEndpoints, FollowTheEnvironmentWithoutAddingOrRemovingSeparators) {
  testing::ScopedEnv env;
  env.set("QUILLORY_UPDATES_URL", "http://updates.test/");
  // With both present, the variable wins over the saved address. Its trailing slash is kept, hence
  // the double slash in the results.
  const std::optional<UpdateEndpoints> slash = update_endpoints("http://saved.test");
  ASSERT_TRUE(slash);
  EXPECT_EQ(slash->latest_url, "http://updates.test//v1/latest");
  EXPECT_EQ(slash->download_url, "http://updates.test//downloads");
  env.set("QUILLORY_UPDATES_URL", std::nullopt);
  EXPECT_EQ(update_endpoints("http://saved.test")->latest_url, "http://saved.test/v1/latest");
  EXPECT_FALSE(update_endpoints(std::nullopt));
}

}  // namespace
}  // namespace quillory
