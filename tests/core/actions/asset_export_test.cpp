#include "core/actions/asset_export.h"

#include <gtest/gtest.h>

#include "core/compute/task.h"
#include "core/decode/decoder_registry.h"
#include "platform/files.h"
#include "tests/core/actions/action_fixture.h"

namespace quillory {
namespace {

using testing::ActionLibraryTest;
using testing::uuid;

TEST(ExportNames, CollisionsCountUpAndNamesStayInTheFolder) {
  const auto dir = std::filesystem::temp_directory_path() / ("export-names-" + Uuid::new_v4().to_string());
  for (const char* taken : {"IMG_1.jpg", "IMG_1 (1).jpg", "README", ".hidden", "archive.tar.gz", "name."}) {
    testing::write_file(dir / taken);
  }
  const std::pair<const char*, const char*> cases[] = {
      {"IMG_1.jpg", "IMG_1 (2).jpg"}, {"README", "README (1)"},           {".hidden", ".hidden (1)"},
      {"archive.tar.gz", "archive.tar (1).gz"}, {"name.", "name (1)."}, {"free.png", "free.png"}};
  for (const auto& [name, expected] : cases) EXPECT_EQ(unique_destination_path(dir, name), dir / expected) << name;
  for (const auto& [stored, safe] : {std::pair{"../../etc/passwd", "passwd"}, {"a\\..\\b.jpg", "b.jpg"},
                                     {"..", "export"}, {"", "export"}, {"x/", "export"}}) {
    EXPECT_EQ(export_safe_name(stored), safe) << stored;
  }
  EXPECT_EQ(rendered_export_name("IMG_2.JPG", false), "IMG_2.JPG");
  EXPECT_EQ(rendered_export_name("IMG_3.png", false), "IMG_3.png");
  EXPECT_EQ(rendered_export_name("shot.heic", false), "shot.jpg");
  EXPECT_EQ(rendered_export_name("shot.heic", true), "shot.png");
  EXPECT_EQ(rendered_export_name("noext", true), "noext.png");
  std::filesystem::remove_all(dir);
}

class AssetExport : public ActionLibraryTest {
 protected:
  void SetUp() override {
    ActionLibraryTest::SetUp();
    std::filesystem::create_directories(out());
  }
  std::filesystem::path out() const { return dir_ / "out"; }
  ExportReport run(const std::vector<std::string>& ids, const std::filesystem::path& folder) {
    std::vector<Uuid> parsed;
    for (const std::string& id : ids) parsed.push_back(uuid(id));
    return block_on(assets_export(shared(), parsed, folder)).value();
  }
  DecodedImage decoded(const std::filesystem::path& path) {
    const std::string bytes = platform::read_file(path).value();
    return decode_image({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, path.string()).value();
  }
  void edit(const std::string& id, const std::string& stack) { add_edit(id, stack); }
};

constexpr const char* kBrighter = R"({"ops":[{"type":"adjust","exposure":0.5}]})";

TEST_F(AssetExport, OriginalsAreCopiedAndEditedPhotosRendered) {
  const std::string plain = add_file_asset("a/IMG_1.jpg", testing::jpeg_bytes(32, 16));
  const std::string edited = add_file_asset("b/IMG_2.JPG", testing::jpeg_bytes(30, 20));
  const std::string heic_named = add_file_asset("b/shot.heic", testing::jpeg_bytes(12, 8));
  const std::string video = add_file_asset("c/clip.mov", "movie bytes", "video");
  const std::string empty_stack = add_file_asset("d/IMG_4.jpg", testing::jpeg_bytes(8, 8));
  edit(edited, kBrighter);
  edit(heic_named, kBrighter);
  edit(video, kBrighter);
  edit(empty_stack, R"({"ops":[]})");
  const Uuid unknown = Uuid::new_v4();

  const ExportReport report = run({plain, unknown.to_string(), edited, heic_named, video, empty_stack, plain}, out());
  EXPECT_EQ(report.exported, 6u);
  ASSERT_EQ(report.failed.size(), 1u);
  EXPECT_EQ(report.failed[0].id, unknown);
  EXPECT_EQ(report.failed[0].error, "asset " + unknown.to_string() + " not found");

  EXPECT_EQ(platform::read_file(out() / "IMG_1.jpg").value(), platform::read_file(root() / "a/IMG_1.jpg").value());
  EXPECT_TRUE(std::filesystem::exists(out() / "IMG_1 (1).jpg"));
  EXPECT_EQ(platform::read_file(out() / "clip.mov").value(), "movie bytes");
  EXPECT_EQ(platform::read_file(out() / "IMG_4.jpg").value(), platform::read_file(root() / "d/IMG_4.jpg").value());
  EXPECT_NE(platform::read_file(out() / "IMG_2.JPG").value(), platform::read_file(root() / "b/IMG_2.JPG").value());
  EXPECT_EQ(decoded(out() / "IMG_2.JPG").width, 30u);
  // Not JPEG bytes under a HEIC name: the edited copy is named for what it is.
  EXPECT_FALSE(std::filesystem::exists(out() / "shot.heic"));
  EXPECT_EQ(decoded(out() / "shot.jpg").height, 8u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out()), {}), 6);
}

TEST_F(AssetExport, FailuresAreReportedPerAssetAndNothingIsReplaced) {
  const std::string a = add_file_asset("IMG_5.jpg", testing::jpeg_bytes(8, 8));
  const std::string masked = add_file_asset("IMG_6.jpg", testing::jpeg_bytes(8, 8));
  const std::string broken = add_file_asset("IMG_7.jpg", testing::jpeg_bytes(8, 8));
  edit(masked, R"({"ops":[{"type":"background_removal","mask":"subject"}]})");
  edit(broken, "not json");
  testing::write_file(out() / "IMG_5.jpg", "mine");

  const ExportReport report = run({a, masked, broken}, out());
  EXPECT_EQ(report.exported, 1u);
  EXPECT_EQ(platform::read_file(out() / "IMG_5.jpg").value(), "mine");
  EXPECT_TRUE(std::filesystem::exists(out() / "IMG_5 (1).jpg"));
  ASSERT_EQ(report.failed.size(), 2u);
  EXPECT_NE(report.failed[0].error.find("Select Subject again"), std::string::npos) << report.failed[0].error;
  EXPECT_TRUE(report.failed[1].error.starts_with("stored edit stack JSON is malformed: ")) << report.failed[1].error;

  const ExportReport nowhere = run({a, masked}, dir_ / "missing");
  EXPECT_EQ(nowhere.exported, 0u);
  ASSERT_EQ(nowhere.failed.size(), 2u);
  EXPECT_TRUE(nowhere.failed[0].error.starts_with("copying ")) << nowhere.failed[0].error;
  EXPECT_EQ(export_report_json(run({}, out())), R"({"exported":0,"failed":[]})"_json);
}

}  // namespace
}  // namespace quillory
