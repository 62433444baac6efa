// Copy image, reveal, export and clipboard text as the pages call them, over the page's WebSocket.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/services/opener.h"
#include "app/shell/clipboard.h"
#include "core/editor/export/image_encode.h"
#include "core/library/library.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/app/services/recording_opener.h"
#include "tests/support/scoped_env.h"

namespace quillory {
namespace {

using testing::RecordingOpener;

class AssetActionCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready");
    shell::clipboard_install(std::make_unique<shell::HeadlessClipboard>());
    opener_install(recorder);
    env.set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  }
  void TearDown() override { opener_install(std::make_shared<ProcessOpener>()); }

  std::filesystem::path root() { return program.state->current_library()->root; }
  std::string add_asset(const std::string& name, const std::string& bytes, const std::string& kind = "photo") {
    std::ofstream(root() / name, std::ios::binary) << bytes;
    const std::string id = Uuid::new_v4().to_string();
    sql("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, orientation) VALUES ('" +
        id + "', '" + kind + "', '" + name + "', randomblob(32), '" + name + "', 1, 6)");
    return id;
  }
  void sql(const std::string& statement) {
    auto connection = program.state->current_library()->pool.acquire().value();
    ASSERT_TRUE(connection->prepare(statement).value().step());
  }
  static std::string jpeg(std::uint32_t width, std::uint32_t height) {
    DecodedImage image{std::vector<std::uint8_t>(std::size_t{width} * height * 4, 200), width, height};
    return jpeg_encode_rgb(image, 90).value();
  }
  shell::HeadlessClipboard& board() { return static_cast<shell::HeadlessClipboard&>(shell::clipboard()); }

  testing::TestComputer computer;
  testing::WireProgram program{computer.state()};
  std::shared_ptr<RecordingOpener> recorder = std::make_shared<RecordingOpener>();
  testing::ScopedEnv env;
};

TEST(AssetActionCommandsWithoutALibrary, AnswerThatNoneIsOpen) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  const Json id{{"id", Uuid::new_v4().to_string()}};
  for (const char* command : {"library_asset_copy_image", "library_asset_reveal"}) {
    EXPECT_EQ(program.error(command, id), "no library is currently open") << command;
  }
  EXPECT_EQ(program.error("library_asset_export", Json{{"ids", Json::array()}, {"destDir", "/tmp"}}),
            "no library is currently open");
}

TEST_F(AssetActionCommands, CopyImagePutsTheUprightPhotoOnTheClipboard) {
  const std::string photo = add_asset("p.jpg", jpeg(40, 20));
  const std::string video = add_asset("v.mov", "movie", "video");
  EXPECT_EQ(program.ok("library_asset_copy_image", Json{{"id", photo}}), Json(nullptr));
  const auto image = board().last_image();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 20);  // orientation 6 turns it
  EXPECT_EQ(image->height, 40);
  EXPECT_EQ(program.error("library_asset_copy_image", Json{{"id", video}}), "cannot decode a video as an image");
  EXPECT_EQ(program.ok("clipboard_write_text", Json{{"text", "hello"}}), Json(nullptr));
  EXPECT_EQ(board().last_text(), "hello");
}

TEST_F(AssetActionCommands, RevealOpensTheFolderThatHoldsTheOriginal) {
  const std::string photo = add_asset("r.jpg", "x");
  EXPECT_EQ(program.ok("library_asset_reveal", Json{{"id", photo}}), Json(nullptr));
  EXPECT_EQ(recorder->targets, (std::vector<std::string>{root().string()}));
  std::filesystem::remove(root() / "r.jpg");
  EXPECT_EQ(program.error("library_asset_reveal", Json{{"id", photo}}), "path doesn't exist");
  const std::string unknown = Uuid::new_v4().to_string();
  EXPECT_EQ(program.error("library_asset_reveal", Json{{"id", unknown}}), "asset " + unknown + " not found");
}

TEST_F(AssetActionCommands, ExportAnswersWithItsReport) {
  const std::string photo = add_asset("e.jpg", jpeg(8, 8));
  const std::string unknown = Uuid::new_v4().to_string();
  const std::filesystem::path out = root().parent_path() / "exported";
  std::filesystem::create_directories(out);
  EXPECT_EQ(program.ok("library_asset_export", Json{{"ids", {photo, unknown, photo}}, {"destDir", out.string()}}),
            (Json{{"exported", 2}, {"failed", {{{"id", unknown}, {"error", "asset " + unknown + " not found"}}}}}));
  EXPECT_TRUE(std::filesystem::exists(out / "e.jpg"));
  EXPECT_TRUE(std::filesystem::exists(out / "e (1).jpg"));
  EXPECT_NE(program.error("library_asset_export", Json{{"ids", {"not-a-uuid"}}, {"destDir", out.string()}}), "");
}

TEST_F(AssetActionCommands, ExportRefusesAFolderThatIsNotNamedInFull) {
  const std::string photo = add_asset("e.jpg", jpeg(8, 8));
  const std::filesystem::path started_in = std::filesystem::current_path();
  std::filesystem::current_path(root().parent_path());
  EXPECT_EQ(program.error("library_asset_export", Json{{"ids", {photo}}, {"destDir", ""}}),
            "no destination folder was given");
  EXPECT_EQ(program.error("library_asset_export", Json{{"ids", {photo}}, {"destDir", "out"}}),
            "the destination folder is not an absolute path");
  std::filesystem::current_path(started_in);
  EXPECT_FALSE(std::filesystem::exists(root().parent_path() / "e.jpg"));
  EXPECT_FALSE(std::filesystem::exists(root().parent_path() / "out"));
}

}  // namespace
}  // namespace quillory
