#include "mlrt/file_digests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/base/json_io.h"
#include "tests/mlrt/download_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

// Other bytes of the same size at the same modification time: what a remembered digest cannot
// tell from the file it was computed of.
void rewrite_keeping_size_and_time(const fs::path& path, const std::string& bytes) {
  const fs::file_time_type time = fs::last_write_time(path);
  ASSERT_EQ(fs::file_size(path), bytes.size());
  testing::write_file(path, bytes);
  fs::last_write_time(path, time);
}

class FileDigests : public ::testing::Test {
 protected:
  std::string sha(const std::string& bytes) { return testing::sha256_of(bytes, dir / "scratch" / "file"); }
  std::optional<std::string> digest() { return file_digest_remembered(model).value(); }
  Json memory() { return json_parse_strict(testing::read_file(dir / "onnx" / kFileDigestsName)).value(); }

  testing::TempDir dir;
  fs::path model = dir / "onnx" / "model.onnx";
};

TEST_F(FileDigests, AFileIsHashedOnceAndHashedAgainWhenItsSizeOrTimeChanges) {
  testing::write_file(model, "first bytes");
  EXPECT_EQ(digest(), sha("first bytes"));
  EXPECT_EQ(memory()["model.onnx"]["sha256"], sha("first bytes"));
  EXPECT_EQ(memory()["model.onnx"]["size"], 11);

  // The remembered digest answers; the file is not read.
  rewrite_keeping_size_and_time(model, "other bytes");
  EXPECT_EQ(digest(), sha("first bytes"));

  fs::last_write_time(model, fs::last_write_time(model) + std::chrono::seconds(1));
  EXPECT_EQ(digest(), sha("other bytes"));

  const fs::file_time_type time = fs::last_write_time(model);
  testing::write_file(model, "longer other bytes");
  fs::last_write_time(model, time);
  EXPECT_EQ(digest(), sha("longer other bytes"));
}

TEST_F(FileDigests, TheMemoryIsAFileBesideTheModelsSoALaterStartTakesWhatAnEarlierOneFound) {
  testing::write_file(model, "model bytes");
  ASSERT_EQ(digest(), sha("model bytes"));
  // As an earlier run of the program would have left it, with the file's own facts.
  Json earlier = memory();
  earlier["model.onnx"]["sha256"] = std::string(64, 'a');
  testing::write_file(dir / "onnx" / kFileDigestsName, json_write_compact(earlier));
  EXPECT_EQ(digest(), std::string(64, 'a'));

  file_digest_remember(model, std::string(64, 'b'));
  EXPECT_EQ(digest(), std::string(64, 'b'));
}

TEST_F(FileDigests, AMalformedMemoryIsAnEmptyOneAndAMissingFileHasNoDigest) {
  EXPECT_EQ(digest(), std::nullopt);
  testing::write_file(model, "model bytes");
  for (const char* text : {"not json", "[1, 2]", R"({"model.onnx": {"size": "11", "sha256": 5}})"}) {
    testing::write_file(dir / "onnx" / kFileDigestsName, text);
    EXPECT_EQ(digest(), sha("model bytes")) << text;
    EXPECT_EQ(memory()["model.onnx"]["sha256"], sha("model bytes")) << text;
  }
  EXPECT_FALSE(fs::exists(dir / "onnx" / (std::string(kFileDigestsName) + ".tmp")));
}

}  // namespace
}  // namespace quillory
