// The people model download as the page calls it: through the program's server, over the
// page's WebSocket, against a model server on a loopback port.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/dispatch/command_call.h"
#include "app/dispatch/command_dispatch.h"
#include "app/state/app_config.h"
#include "tests/app/commands/page_calls.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/mlrt/model_server.h"

namespace quillory {
namespace {

using testing::Serve;

constexpr const char* kDetectorPath = "/face/auraface-v1/scrfd_10g_bnkps.onnx";
const Json kDownloadArgs = R"({"onEvent":{"channel":5}})"_json;

class PeopleModelsDownload : public ::testing::Test {
 protected:
  PeopleModelsDownload() {
    computer.env.set("QUILLORY_MODELS_URL", server.base_url() + "/");
    managed_states_register(ManagedStates{state, nullptr, nullptr, nullptr});
    fixture = std::make_unique<testing::ServerFixture>(&command_dispatch);
    page = std::make_unique<testing::PageCalls>(fixture->port(), fixture->main_token());
  }
  ~PeopleModelsDownload() override {
    page.reset();
    fixture.reset();
    managed_states_register(ManagedStates{});
  }
  std::vector<Json> download_messages() const {
    std::vector<Json> messages;
    for (const Json& frame : page->messages) {
      if (frame["channel"] == 5 && frame.contains("message")) messages.push_back(frame["message"]);
    }
    return messages;
  }
  std::filesystem::path store() const { return computer.dir / "config" / "quillory" / "onnx"; }

  testing::TestComputer computer;
  testing::ModelServer server;
  std::shared_ptr<LibraryState> state = computer.state();
  std::unique_ptr<testing::ServerFixture> fixture;
  std::unique_ptr<testing::PageCalls> page;
};

TEST_F(PeopleModelsDownload, AServerErrorReachesThePageAsAFailedMessageAndACodedErrorObject) {
  server.route(kDetectorPath, Serve::NotFound);
  const std::string error = page->error("people_models_download", kDownloadArgs);
  const std::string url = server.base_url() + kDetectorPath;
  EXPECT_EQ(json_parse_strict(error).value(), (Json{{"code", "network"},
                                                    {"file", "scrfd_10g_bnkps.onnx"},
                                                    {"message", url + " responded 404 Not Found"},
                                                    {"http_status", 404}}));
  const std::vector<Json> messages = download_messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], (Json{{"type", "started"}, {"files", 3}, {"total_bytes", 391'125'866}}));
  EXPECT_EQ(messages[1], (Json{{"type", "failed"},
                               {"file", "scrfd_10g_bnkps.onnx"},
                               {"code", "network"},
                               {"message", url + " responded 404 Not Found"},
                               {"http_status", 404}}));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, kDetectorPath);
  EXPECT_EQ(server.requests()[0].user_agent, "Quillory/2026.12.0");
}

TEST_F(PeopleModelsDownload, TheServerSavedInSettingsIsAskedAndTheVariableStillWins) {
  computer.env.set("QUILLORY_MODELS_URL", std::nullopt);
  server.route(kDetectorPath, Serve::NotFound);
  EXPECT_EQ(page->ok("models_server_set", Json{{"address", server.base_url()}}),
            (Json{{"address", server.base_url()}, {"environment", nullptr}, {"builtin", "https://models.quillory.app"}}));
  EXPECT_EQ(app_config_read(computer.config_file()).models_url, server.base_url());
  EXPECT_EQ(json_parse_strict(page->error("people_models_download", kDownloadArgs)).value()["http_status"], 404);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, kDetectorPath);

  // The variable wins over the saved address: a closed port is asked, the saved server is not,
  // and a server that never answered has no status.
  const std::string closed = "http://127.0.0.1:" + std::to_string(testing::ModelServer::refused_port());
  computer.env.set("QUILLORY_MODELS_URL", closed);
  EXPECT_EQ(page->ok("models_server_get")["environment"], closed);
  const Json unreachable = json_parse_strict(page->error("people_models_download", kDownloadArgs)).value();
  EXPECT_TRUE(unreachable["message"].get<std::string>().starts_with("could not reach " + closed)) << unreachable;
  EXPECT_FALSE(unreachable.contains("http_status"));
  EXPECT_EQ(server.requests().size(), 1u);

  // An address that is refused is not saved; an empty one goes back to the built-in server.
  const Json refused = json_parse_strict(page->error("models_server_set", Json{{"address", "mirror:8000"}})).value();
  EXPECT_EQ(refused["code"], "invalid_address");
  EXPECT_EQ(refused["message"], "mirror:8000 does not begin with http:// or https://");
  EXPECT_EQ(page->ok("models_server_get")["address"], server.base_url());
  EXPECT_EQ(page->ok("models_server_set", Json{{"address", ""}})["address"], nullptr);
  EXPECT_EQ(app_config_read(computer.config_file()).models_url, std::nullopt);
}

TEST_F(PeopleModelsDownload, BytesThatAreNotThePublishedFileAreRefusedAndRemoved) {
  server.route(kDetectorPath, Serve::Exact, "not the detector");
  const Json error = json_parse_strict(page->error("people_models_download", kDownloadArgs)).value();
  EXPECT_EQ(error["code"], "checksum");
  EXPECT_FALSE(std::filesystem::exists(store() / "scrfd_10g_bnkps.onnx"));
  EXPECT_FALSE(std::filesystem::exists(store() / "scrfd_10g_bnkps.onnx.part"));
  // A progress message came before the refusal, with the answer's own length.
  const std::vector<Json> messages = download_messages();
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages[1]["type"], "progress");
  EXPECT_EQ(messages[1]["total_bytes"], 16);
}

TEST_F(PeopleModelsDownload, JobCancelFromAnotherCallStopsAStalledFetchAndTheNextDownloadStartsAfresh) {
  server.route(kDetectorPath, Serve::Stall, std::string(1000, 'x'));
  std::thread canceller([&] {
    while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    testing::PageCalls other(fixture->port(), fixture->main_token());
    EXPECT_EQ(other.ok("job_cancel", R"({"kind":"model_download"})"_json), Json(nullptr));
  });
  const Json error = json_parse_strict(page->error("people_models_download", kDownloadArgs)).value();
  canceller.join();
  EXPECT_EQ(error, (Json{{"code", "cancelled"}, {"file", "scrfd_10g_bnkps.onnx"}, {"message", "the download was cancelled"}}));
  for (const Json& message : download_messages()) EXPECT_NE(message["type"], "failed");
  EXPECT_FALSE(std::filesystem::exists(store() / "scrfd_10g_bnkps.onnx.part"));

  server.route(kDetectorPath, Serve::NotFound);
  EXPECT_EQ(json_parse_strict(page->error("people_models_download", kDownloadArgs)).value()["code"], "network");
}

}  // namespace
}  // namespace quillory
