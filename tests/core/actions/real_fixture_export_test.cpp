// Export of every real media file, as its original and as an edited copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/actions/asset_export.h"
#include "core/compute/task.h"
#include "core/decode/decoder_registry.h"
#include "core/decode/extension.h"
#include "core/decode/image_signature.h"
#include "core/decode/orient.h"
#include "platform/files.h"
#include "tests/core/actions/action_fixture.h"
#include "tests/support/real_fixtures.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

struct Fixture {
  std::string id;
  fs::path file;
  bool video = false;
};

class RealFixtureExport : public testing::ActionLibraryTest {
 protected:
  std::vector<Fixture> add_every_fixture() {
    std::vector<Fixture> fixtures;
    for (const auto& entry : fs::directory_iterator(testing::real_fixtures_dir())) {
      const std::string name = entry.path().filename().string();
      if (name == "MANIFEST.md") continue;
      const bool video = extension_in(name, {"mov", "mp4", "3gp", "m4v"});
      const std::string bytes = platform::read_file(entry.path()).value();
      fixtures.push_back({add_file_asset("originals/" + name, bytes, video ? "video" : "photo"), entry.path(), video});
    }
    return fixtures;
  }
  ExportReport run(const std::string& id, const fs::path& folder) {
    return block_on(assets_export(shared(), {testing::uuid(id)}, folder)).value();
  }
  static Result<DecodedImage, DecodeError> decoded(const fs::path& path) {
    const std::string bytes = platform::read_file(path).value();
    return decode_image({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, path.string());
  }
};

TEST_F(RealFixtureExport, EveryFileCopiesByteForByteAndEveryEditedPhotoDecodesToItsTurnedSize) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const std::vector<Fixture> fixtures = add_every_fixture();
  ASSERT_GT(fixtures.size(), 100u);

  const fs::path originals = dir_ / "out-originals";
  fs::create_directories(originals);
  std::vector<Uuid> ids;
  for (const Fixture& fixture : fixtures) ids.push_back(testing::uuid(fixture.id));
  const ExportReport copied = block_on(assets_export(shared(), ids, originals)).value();
  EXPECT_EQ(copied.exported, fixtures.size());
  EXPECT_TRUE(copied.failed.empty()) << copied.failed.front().error;
  for (const Fixture& fixture : fixtures) {
    EXPECT_EQ(platform::read_file(originals / fixture.file.filename()).value(),
              platform::read_file(fixture.file).value())
        << fixture.file.filename();
  }

  // Edited, and stored as turned a quarter clockwise: the copy is rendered upright.
  const fs::path edited = dir_ / "out-edited";
  fs::create_directories(edited);
  int rendered = 0;
  for (const Fixture& fixture : fixtures) {
    const std::string name = fixture.file.filename().string();
    SCOPED_TRACE(name);
    add_edit(fixture.id, R"({"ops":[{"type":"adjust","exposure":0.3}]})");
    set_orientation(fixture.id, 6);
    const fs::path destination =
        unique_destination_path(edited, fixture.video ? name : rendered_export_name(name, false));
    const ExportReport report = run(fixture.id, edited);
    if (fixture.video) {
      ASSERT_EQ(report.exported, 1u);
      EXPECT_EQ(platform::read_file(destination).value(), platform::read_file(fixture.file).value());
      continue;
    }
    const auto source = decoded(fixture.file);
    if (!source) {
      ASSERT_EQ(report.failed.size(), 1u);
      EXPECT_TRUE(report.failed[0].error.starts_with("decode failed for source: ")) << report.failed[0].error;
      EXPECT_FALSE(fs::exists(destination));
      continue;
    }
    ASSERT_EQ(report.exported, 1u) << report.failed.front().error;
    // Written in the format its name says.
    const std::string written = platform::read_file(destination).value();
    const Bytes head(reinterpret_cast<const std::uint8_t*>(written.data()), written.size());
    EXPECT_TRUE(extension_is(destination.string(), "png") ? has_png_signature(head) : has_jpeg_signature(head));
    const auto output = decoded(destination);
    ASSERT_TRUE(output) << destination;
    EXPECT_EQ(output->width, source->height);
    EXPECT_EQ(output->height, source->width);
    ++rendered;
  }
  EXPECT_GE(rendered, 60);
}

}  // namespace
}  // namespace quillory
