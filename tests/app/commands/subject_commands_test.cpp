// Select Subject as the page calls it: the model's status, the stored masks, the cut-outs and a
// saved copy that needs the mask, over the page's WebSocket with the generated test model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/clipboard.h"
#include "core/base/content_hash.h"
#include "core/editor/export/image_encode.h"
#include "core/library/library.h"
#include "core/library/library_paths.h"
#include "mlrt/runtime_loader.h"
#include "mlrt/subject_segmenter.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/mlrt/model_server.h"
#include "tests/mlrt/runtime_paths.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

// The two texts tell apart the two ways to fail: commands that would have to compute a mask need
// the model, while reading a mask needs only the stored file.
const std::string kNotInstalled = "the Select Subject model is not installed — download it from the subject panel";
const std::string kMissing =
    "the subject mask for this edit is missing — open the photo in the editor and run Select Subject again";

// Red on the left half, so the test model (logits ten times the red plane) finds it.
std::string half_red_png(std::uint32_t width, std::uint32_t height) {
  // Four bytes a pixel, all zero at first. The width is widened to size_t before multiplying so
  // that the product cannot overflow 32 bits.
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0), width, height};
  for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
    // at / 4 is the pixel's number and the remainder by width its column. With width 40, at = 76
    // is column 19 and gets red, while at = 80 is column 20 and does not.
    if ((at / 4) % width < width / 2) image.pixels[at] = 255;
    image.pixels[at + 1] = 60;
    image.pixels[at + 3] = 255;
  }
  return png_encode_rgba(image).value();
}

// Each test starts with an open library in the default location, an empty model store and a
// clipboard held in memory. The model is left out on purpose; a test that needs it calls
// install_model.
class SubjectCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready");
    shell::clipboard_install(std::make_unique<shell::HeadlessClipboard>());
    fs::create_directories(store());
    // Naming the runtime is not enough to segment: until install_model has run, the status still
    // answers will_segment false.
    computer.env.set(std::string(kRuntimePathVariable), (testing::kRuntimeFolder / "libonnxruntime.so.1").native());
  }
  fs::path store() const { return computer.dir / "config" / "quillory" / "onnx"; }
  fs::path root() { return program.state->current_library()->root; }
  // Call it once in a test: copy_file and create_symlink both throw when the target already
  // exists.
  void install_model() {
    fs::copy_file(testing::kTestModels / "segmenter.onnx", store() / std::string(kSubjectModelFile));
    fs::create_symlink(testing::kRuntimeFolder / "libonnxruntime.so.1", store() / "libonnxruntime.so.1");
  }
  // Writes the picture and inserts its row directly, without an import. The hash comes from the
  // seed and not from the file's bytes, and it is kept in the member, so mask_file() means the
  // photo added last.
  std::string add_photo(const std::string& name, int seed) {
    std::ofstream(root() / name, std::ios::binary) << half_red_png(40, 20);
    const std::string id = Uuid::new_v4().to_string();
    hash = testing::seeded_hash_hex(seed);
    testing::catalogue_rows(*program.state,
                            "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES ('" +
                                id + "', 'photo', '" + name + "', X'" + hash + "', '" + name + "', 1)");
    return id;
  }
  fs::path mask_file() { return subject_mask_path(root(), *ContentHash::from_hex(hash)); }

  testing::TestComputer computer;
  // Built from computer, so it must be declared after it; it is then also destroyed first.
  testing::WireProgram program{computer.state()};
  std::string hash;
};

TEST_F(SubjectCommands, StatusListsTheModelThenTheRuntime) {
  Json status = program.ok("subject_models_status");
  EXPECT_EQ(status["backend"], "onnx");
  ASSERT_EQ(status["models"].size(), 2u);
  EXPECT_EQ(status["models"][0]["filename"], std::string(kSubjectModelFile));
  EXPECT_EQ(status["models"][1]["filename"], "libonnxruntime.so.1");
  EXPECT_EQ(status["will_segment"], false);
  install_model();
  status = program.ok("subject_models_status");
  EXPECT_EQ(status["will_segment"], true);
  EXPECT_EQ(status["models"][0]["present"], true);
}

TEST_F(SubjectCommands, WithoutTheModelDetectionFailsAndMasksAreMissing) {
  const std::string id = add_photo("p.png", 1);
  EXPECT_EQ(program.error("subject_detect", Json{{"id", id}}), kNotInstalled);
  // Reading the mask does not try to compute it, so the answer is the missing mask and not the
  // missing model.
  EXPECT_EQ(program.error("subject_mask", Json{{"id", id}}), kMissing);
  EXPECT_EQ(program.error("subject_cutout_copy", Json{{"id", id}}), kNotInstalled);
  const std::string unknown = Uuid::new_v4().to_string();
  // An unknown id is reported as such even though the model is missing too, so the asset is looked
  // up first.
  EXPECT_EQ(program.error("subject_detect", Json{{"id", unknown}}), "asset " + unknown + " not found");
  EXPECT_EQ(program.error("subject_mask", Json{{"id", unknown}}), "asset " + unknown + " not found");

  // A stored mask serves without the model.
  fs::create_directories(mask_file().parent_path());
  std::ofstream(mask_file(), std::ios::binary) << png_encode_grey(2, 1, {255, 0}).value();
  EXPECT_EQ(program.ok("subject_detect", Json{{"id", id}}), (Json{{"width", 2}, {"height", 1}}));
  // The answer is the width and the height as 32-bit little-endian numbers, then one byte a pixel:
  // 8 + 2 × 1 = 10 bytes. The length is given because a plain literal would end at its first zero
  // byte.
  EXPECT_EQ(program.bytes("subject_mask", Json{{"id", id}}), std::string("\x02\0\0\0\x01\0\0\0\xff\0", 10));

  std::ofstream(mask_file(), std::ios::binary | std::ios::trunc) << "not a png";
  // A damaged mask is named with its path and is not treated as missing. Only the start is
  // compared, since the rest is the decoder's own reason.
  EXPECT_TRUE(program.error("subject_mask", Json{{"id", id}}).starts_with("could not read " + mask_file().string() + ": "));
}

TEST_F(SubjectCommands, DetectionStoresOneMaskThatTheOtherCommandsUse) {
  install_model();
  const std::string id = add_photo("IMG_0001.png", 2);
  // The mask is 1024 by 1024 although the photo is 40 by 20: its size does not follow the photo's.
  EXPECT_EQ(program.ok("subject_detect", Json{{"id", id}}), (Json{{"width", 1024}, {"height", 1024}}));
  ASSERT_TRUE(fs::exists(mask_file()));
  const std::string mask = program.bytes("subject_mask", Json{{"id", id}});
  // 8 bytes of header and 1024 × 1024 = 1048576 mask bytes make 1048584. In the header 1024 is
  // 0x400, stored as 00 04 00 00.
  ASSERT_EQ(mask.size(), 1'048'584u);
  EXPECT_EQ(mask.substr(0, 8), std::string("\0\x04\0\0\0\x04\0\0", 8));
  // Row 500, column 100 lies in the red left half and column 900 in the other, on either side of
  // the middle at 512.
  EXPECT_EQ(static_cast<std::uint8_t>(mask[8 + 500 * 1024 + 100]), 255);
  EXPECT_EQ(static_cast<std::uint8_t>(mask[8 + 500 * 1024 + 900]), 0);

  // The cut-out keeps the photo's size and clears its right half.
  EXPECT_EQ(program.ok("subject_cutout_copy", Json{{"id", id}}), Json(nullptr));
  // The cast holds because SetUp installed a HeadlessClipboard.
  const auto image = static_cast<shell::HeadlessClipboard&>(shell::clipboard()).last_image();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 40);
  // The last of the four bytes is the alpha: row 10, column 2 is pixel 402, so its alpha is byte
  // 1611. Columns 2 and 37 keep well away from the edge at column 20, where scaling the mask may
  // blend values.
  EXPECT_EQ(image->rgba[(10 * 40 + 2) * 4 + 3], 255);
  EXPECT_EQ(image->rgba[(10 * 40 + 37) * 4 + 3], 0);

  const fs::path out = root().parent_path() / "cutouts";
  fs::create_directories(out);
  EXPECT_EQ(program.ok("subject_cutout_export", Json{{"id", id}, {"destDir", out.string()}}), (out / "IMG_0001 Subject.png").string());
  // The same export again must not overwrite the first file, so the name gets a number.
  EXPECT_EQ(program.ok("subject_cutout_export", Json{{"id", id}, {"destDir", out.string()}}),
            (out / "IMG_0001 Subject (1).png").string());
  EXPECT_EQ(program.error("subject_cutout_export", Json{{"id", id}, {"destDir", ""}}), "no destination folder was given");
}

TEST_F(SubjectCommands, ASavedCopyComputesTheMaskItNeeds) {
  install_model();
  const std::string id = add_photo("bg.png", 3);
  const Json stack = R"({"ops":[{"type":"background_removal","mask":"subject"}]})"_json;
  // No detection is asked for beforehand. The edit names the subject mask, so saving the copy has
  // to compute it, and the mask file must exist afterwards.
  const Json saved = program.page->call("editor_save_copy", Json{{"id", id}, {"stack", stack}, {"onProgress", {{"channel", 3}}}});
  ASSERT_TRUE(saved.contains("ok")) << saved;
  EXPECT_TRUE(fs::exists(mask_file()));
  EXPECT_EQ(saved["ok"]["dest"], (root() / "bg_edited_1.png").string());
}

TEST_F(SubjectCommands, AFailedDownloadAnswersItsCodedError) {
  testing::ModelServer server;
  // The program is already running at this point, so the test depends on the address being read
  // when the download is asked for.
  computer.env.set("QUILLORY_MODELS_URL", server.base_url() + "/");
  // The error text is JSON of its own, with a code and the file that failed, and is parsed again
  // to reach them.
  const Json error = json_parse_strict(program.error("subject_models_download", R"({"onEvent":{"channel":4}})"_json)).value();
  EXPECT_EQ(error["code"], "network");
  EXPECT_EQ(error["file"], std::string(kSubjectModelFile));
}

}  // namespace
}  // namespace quillory
