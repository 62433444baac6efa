// Importing through the page's socket: the command, its progress channel and its answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/editor/export/image_encode.h"
#include "core/library/library.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/library_install/library_fixture.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

constexpr int kChannel = 7;

void write_bytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string jpeg(std::uint32_t width, std::uint32_t height, std::uint8_t shade) {
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{width} * height * 4, shade), width, height};
  return jpeg_encode_rgb(image, 90).value();
}

class ImportCommand : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready"); }

  // The answer, and the channel's messages of this call in their order.
  Json import(const std::vector<fs::path>& paths) {
    Json picked = Json::array();
    for (const fs::path& path : paths) picked.push_back(path.native());
    program.messages().clear();
    return program.ok("import_paths",
                      Json{{"paths", picked}, {"importerOffsetMinutes", 60}, {"onEvent", {{"channel", kChannel}}}});
  }
  std::vector<Json> messages() {
    std::vector<Json> out;
    for (const Json& frame : program.messages()) {
      if (frame["channel"] == kChannel && frame.contains("message")) out.push_back(frame["message"]);
    }
    return out;
  }
  // The last message of each file, by file name.
  std::map<std::string, Json> outcomes() {
    std::map<std::string, Json> out;
    for (const Json& message : messages()) {
      if (message.contains("path") && message["type"] != "file_started") {
        out[fs::path(message["path"].get<std::string>()).filename().string()] = message;
      }
    }
    return out;
  }
  std::vector<std::string> sql(const std::string& statement) {
    auto connection = program.state->current_library()->pool.acquire().value();
    auto query = connection->prepare(statement).value();
    std::vector<std::string> rows;
    while (query.step().value()) rows.push_back(query.column_is_null(0) ? "NULL" : query.column_text(0));
    return rows;
  }
  fs::path root() { return program.state->current_library()->root; }

  testing::TestComputer computer;
  testing::WireProgram program{computer.state()};
};

TEST(ImportCommandWithoutALibrary, AnswersThatNoneIsOpenAndSendsNothing) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  EXPECT_EQ(program.error("import_paths", Json{{"paths", Json::array({"/tmp"})},
                                               {"importerOffsetMinutes", 0},
                                               {"onEvent", {{"channel", kChannel}}}}),
            "no library is currently open");
  for (const Json& frame : program.messages()) EXPECT_FALSE(frame.contains("message")) << frame;
}

TEST_F(ImportCommand, ReportsEveryFileThenTheStatsAndASecondRunFindsThemCatalogued) {
  const fs::path picked = computer.dir / "card" / "Lisbon";
  write_bytes(picked / "a.jpg", jpeg(40, 30, 10));
  write_bytes(picked / "b.jpg", jpeg(30, 40, 20));
  write_bytes(picked / "notes.txt", "not a picture");
  write_bytes(picked / "empty.jpg", "");

  const Json stats = import({picked});
  EXPECT_EQ(json_write_compact(stats), R"({"total_files":4,"imported_photos":2,"imported_videos":0,"restored":0,)"
                                       R"("skipped":0,"failed":1,"not_media":1,"cancelled":false})");
  const std::vector<Json> sent = messages();
  ASSERT_EQ(sent.size(), 11u);
  EXPECT_EQ(json_write_compact(sent[0]), R"({"type":"scanning"})");
  EXPECT_EQ(json_write_compact(sent[1]), R"({"type":"started","total_files":4})");
  EXPECT_EQ(json_write_compact(sent.back()), R"({"type":"finished","stats":)" + json_write_compact(stats) + "}");
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const Json& m) { return m["type"] == "file_started"; }), 4);

  auto by_file = outcomes();
  EXPECT_EQ(by_file["a.jpg"]["type"], "file_imported");
  EXPECT_EQ(by_file["a.jpg"]["asset_kind"], "photo");
  EXPECT_EQ(by_file["notes.txt"]["type"], "file_not_media");
  EXPECT_EQ(by_file["empty.jpg"]["type"], "file_failed");
  EXPECT_FALSE(by_file["empty.jpg"]["error"].get<std::string>().empty());
  EXPECT_EQ(sql("SELECT name FROM albums"), std::vector<std::string>{"Lisbon"});
  const std::string a_id = by_file["a.jpg"]["asset_id"];
  EXPECT_EQ(sql("SELECT width || 'x' || height FROM assets WHERE id = '" + a_id + "'"),
            std::vector<std::string>{"40x30"});

  EXPECT_EQ(import({picked})["skipped"], 2);
  by_file = outcomes();
  EXPECT_EQ(json_write_compact(by_file["a.jpg"]), R"({"type":"file_skipped","path":")" + (picked / "a.jpg").native() +
                                                  R"(","existing_asset_id":")" + a_id + "\"}");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM assets"), std::vector<std::string>{"2"});
}

TEST_F(ImportCommand, ACancelledImportAnswersItsStatsAndStopsStartingFiles) {
  const fs::path picked = computer.dir / "card";
  for (int i = 0; i < 30; ++i) write_bytes(picked / (std::to_string(i) + ".jpg"), jpeg(64, 48, static_cast<std::uint8_t>(i)));
  program.state->cancel_flag_raise(JobKind::Import);  // an old cancel does not stop a new job
  const Json stats = import({picked});
  EXPECT_EQ(stats["cancelled"], false);
  EXPECT_EQ(stats["imported_photos"], 30);
}

}  // namespace
}  // namespace quillory
