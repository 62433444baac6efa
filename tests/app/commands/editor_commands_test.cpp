// The editor's commands as the page calls them: the edit stack, the preview's pixels and saving
// an edited copy, over the page's WebSocket.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/content_hash.h"
#include "core/decode/decoder_registry.h"
#include "core/editor/edit_stack.h"
#include "core/editor/export/image_encode.h"
#include "core/library/library.h"
#include "core/library/library_paths.h"
#include "core/text_index/text_index.h"
#include "platform/files.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/support/read_only_mount.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

constexpr int kChannel = 5;

std::string adjust_json(float exposure) {
  return R"({"type":"adjust","exposure":)" + json_write_compact(Json(exposure)) +
         R"(,"highlights":0.0,"shadows":0.0,"contrast":0.0,"brightness":0.0,"saturation":0.0,"vibrance":0.0,)"
         R"("warmth":0.0,"tint":0.0,"sharpness":0.0})";
}

DecodedImage gradient(std::uint32_t width, std::uint32_t height) {
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{width} * height * 4), width, height};
  for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
    image.pixels[at] = static_cast<std::uint8_t>(at / 4 % 251);
    image.pixels[at + 1] = 90;
    image.pixels[at + 2] = 30;
    image.pixels[at + 3] = 255;
  }
  return image;
}

class EditorCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready"); }

  fs::path root() { return program.state->current_library()->root; }
  // An asset row for a file written into the library, with a hash of its own.
  std::string add_asset(const std::string& name, const std::string& bytes, int orientation = 1,
                        const std::string& kind = "photo") {
    std::ofstream(root() / name, std::ios::binary) << bytes;
    const std::string id = Uuid::new_v4().to_string();
    const ContentHash hash = *ContentHash::from_hex(testing::seeded_hash_hex(static_cast<int>(hashes.size()) + 1));
    hashes[id] = hash;
    sql("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, orientation, capture_time) "
        "VALUES ('" + id + "', '" + kind + "', '" + name + "', X'" + hash.to_hex() + "', '" + name + "', 1, " +
        std::to_string(orientation) + ", 1600000000000)");
    return id;
  }
  fs::path mask_file(const std::string& id) { return subject_mask_path(root(), hashes.at(id)); }
  void store_mask(const std::string& id, std::uint8_t value) {
    DecodedImage mask{std::vector<std::uint8_t>(16 * 16 * 4, value), 16, 16};
    fs::create_directories(mask_file(id).parent_path());
    std::ofstream(mask_file(id), std::ios::binary) << png_encode_rgba(mask).value();
  }
  std::vector<std::string> sql(const std::string& statement) { return testing::catalogue_rows(*program.state, statement); }
  Json stack_of(const std::string& id) { return program.ok("editor_get_stack", Json{{"id", id}}); }
  Json save_copy(const std::string& id, const Json& stack) {
    program.messages().clear();
    return program.page->call("editor_save_copy", Json{{"id", id}, {"stack", stack}, {"onProgress", {{"channel", kChannel}}}});
  }
  std::vector<std::string> stages() {
    std::vector<std::string> out;
    for (const Json& frame : program.messages()) {
      if (frame["channel"] == kChannel && frame.contains("message")) out.push_back(frame["message"]["stage"]);
    }
    return out;
  }
  std::vector<fs::path> staging_files() {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(root())) {
      if (entry.path().filename().string().starts_with(".save-copy-")) out.push_back(entry.path());
    }
    return out;
  }

  testing::TestComputer computer;
  testing::WireProgram program{computer.state()};
  std::map<std::string, ContentHash> hashes;
};

TEST(EditorCommandsWithoutALibrary, AnswerThatNoneIsOpen) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  const std::string id = Uuid::new_v4().to_string();
  const Json stack = Json::parse(R"({"ops":[]})");
  EXPECT_EQ(program.error("editor_get_stack", Json{{"id", id}}), "no library is currently open");
  EXPECT_EQ(program.error("editor_set_stack", Json{{"id", id}, {"stack", stack}}), "no library is currently open");
  EXPECT_EQ(program.error("editor_revert", Json{{"id", id}}), "no library is currently open");
  EXPECT_EQ(program.error("editor_source_rgba", Json{{"id", id}, {"maxEdge", 10}}), "no library is currently open");
  EXPECT_EQ(program.error("editor_save_copy", Json{{"id", id}, {"stack", stack}, {"onProgress", {{"channel", 1}}}}),
            "no library is currently open");
}

TEST_F(EditorCommands, StacksAreStoredInCanonicalFormAndJournaled) {
  const std::string id = add_asset("a.jpg", "x");
  EXPECT_EQ(stack_of(id), Json::parse(R"({"ops":[]})"));
  EXPECT_EQ(stack_of(Uuid::new_v4().to_string()), Json::parse(R"({"ops":[]})"));

  // The one-element array form with members left out comes back whole.
  EXPECT_EQ(program.ok("editor_set_stack", Json{{"id", id}, {"stack", Json::parse(R"([[{"exposure":1,"type":"adjust"}]])")}}),
            Json(nullptr));
  EXPECT_EQ(json_write_compact(stack_of(id)), R"({"ops":[)" + adjust_json(1) + "]}");
  EXPECT_EQ(sql("SELECT version FROM edits WHERE asset_id = '" + id + "'"), std::vector<std::string>{"1"});
  EXPECT_FALSE(sql("SELECT 1 FROM sync_outbox").empty());

  // The renderer refuses a rotation of 60 degrees later; storing it is no error.
  const Json tilted = Json::parse(R"({"ops":[{"type":"background_removal","mask":"subject"},)"
                                  R"({"type":"crop_rotate","rect_x":0,"rect_y":0,"rect_w":4,"rect_h":4,"rotation_deg":60}]})");
  EXPECT_EQ(program.ok("editor_set_stack", Json{{"id", id}, {"stack", tilted}}), Json(nullptr));
  EXPECT_EQ(sql("SELECT version FROM edits WHERE asset_id = '" + id + "'"), std::vector<std::string>{"2"});

  // An unreadable stack fails before anything is stored.
  const std::string refused =
      program.error("editor_set_stack", Json{{"id", id}, {"stack", Json::parse(R"({"ops":[{"type":"blur"}]})")}});
  EXPECT_NE(refused.find("stack"), std::string::npos) << refused;
  EXPECT_NE(refused.find("blur"), std::string::npos) << refused;
  EXPECT_EQ(stack_of(id)["ops"].size(), 2u);
  // So does one of more operations than a stack may hold.
  const Json endless{{"ops", Json(std::vector<Json>(kEditStackMaxOps + 1, Json::parse(R"(["adjust",0.1])")))}};
  const std::string too_long = program.error("editor_set_stack", Json{{"id", id}, {"stack", endless}});
  EXPECT_NE(too_long.find("too many operations: 17, an edit stack holds at most 16"), std::string::npos) << too_long;
  EXPECT_EQ(stack_of(id)["ops"].size(), 2u);

  sql("UPDATE edits SET stack_json = '{\"ops\":[{\"type\":\"nope\"}]}' WHERE asset_id = '" + id + "'");
  EXPECT_TRUE(program.error("editor_get_stack", Json{{"id", id}})
                  .starts_with("stored edit stack JSON is malformed: edit stack JSON is malformed: "));
}

TEST_F(EditorCommands, AnEmptyStackKeepsTheMaskWhileRevertDeletesIt) {
  const std::string id = add_asset("m.jpg", "x");
  store_mask(id, 255);
  const Json one = Json::parse("{\"ops\":[" + adjust_json(0.5f) + "]}");
  ASSERT_EQ(program.ok("editor_set_stack", Json{{"id", id}, {"stack", one}}), Json(nullptr));
  EXPECT_EQ(program.ok("editor_set_stack", Json{{"id", id}, {"stack", Json::parse(R"({"ops":[]})")}}), Json(nullptr));
  EXPECT_TRUE(sql("SELECT 1 FROM edits").empty());
  EXPECT_TRUE(fs::exists(mask_file(id)));

  ASSERT_EQ(program.ok("editor_set_stack", Json{{"id", id}, {"stack", one}}), Json(nullptr));
  EXPECT_EQ(program.ok("editor_revert", Json{{"id", id}}), Json(nullptr));
  EXPECT_TRUE(sql("SELECT 1 FROM edits").empty());
  EXPECT_FALSE(fs::exists(mask_file(id)));
  // Again without a mask and without edits: still a success.
  EXPECT_EQ(program.ok("editor_revert", Json{{"id", id}}), Json(nullptr));
}

// An id that names no asset is refused with its plain reason; no edit row of nobody's is stored.
TEST_F(EditorCommands, AnIdThatNamesNoAssetStoresNoStack) {
  const std::string unknown = Uuid::new_v4().to_string();
  const Json one = Json::parse("{\"ops\":[" + adjust_json(0.5f) + "]}");
  EXPECT_EQ(program.error("editor_set_stack", Json{{"id", unknown}, {"stack", one}}), "asset " + unknown + " not found");
  EXPECT_EQ(program.error("editor_revert", Json{{"id", unknown}}), "asset " + unknown + " not found");
  EXPECT_EQ(sql("SELECT count(*) FROM edits"), std::vector<std::string>{"0"});
  EXPECT_EQ(sql("SELECT count(*) FROM sync_outbox"), std::vector<std::string>{"0"});
}

TEST_F(EditorCommands, SourcePixelsAreUprightFittedAndSized) {
  const std::string small = add_asset("s.png", png_encode_rgba(gradient(3, 2)).value());
  const std::string bytes = program.bytes("editor_source_rgba", Json{{"id", small}, {"maxEdge", 1600}});
  ASSERT_EQ(bytes.size(), 8u + 24u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x03\0\0\0\x02\0\0\0", 8));
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[8 + 4]), 1);  // the second pixel's red, unscaled

  // 400 x 200 turned by orientation 6 and fitted into 100: 50 x 100.
  const std::string turned =
      add_asset("t.jpg", jpeg_encode_rgb(gradient(400, 200), 90).value(), 6);
  const std::string fitted = program.bytes("editor_source_rgba", Json{{"id", turned}, {"maxEdge", 100}});
  ASSERT_EQ(fitted.size(), 8u + 50u * 100u * 4u);
  EXPECT_EQ(fitted.substr(0, 8), std::string("\x32\0\0\0\x64\0\0\0", 8));

  EXPECT_EQ(program.error("editor_source_rgba", Json{{"id", small}, {"maxEdge", 0}}),
            "the editor preview needs a max edge of at least 1 px");
  const std::string video = add_asset("v.mov", "movie", 1, "video");
  EXPECT_EQ(program.error("editor_source_rgba", Json{{"id", video}, {"maxEdge", 10}}), "cannot decode a video as an image");
  const std::string unknown = Uuid::new_v4().to_string();
  EXPECT_EQ(program.error("editor_source_rgba", Json{{"id", unknown}, {"maxEdge", 10}}), "asset " + unknown + " not found");
}

TEST_F(EditorCommands, SavingACopyImportsItAndClearsTheOriginalsEdits) {
  const std::string id = add_asset("photo.jpg", jpeg_encode_rgb(gradient(64, 48), 92).value());
  const Json stack = Json::parse("{\"ops\":[" + adjust_json(0.5f) + "]}");
  ASSERT_EQ(program.ok("editor_set_stack", Json{{"id", id}, {"stack", stack}}), Json(nullptr));

  const Json saved = save_copy(id, stack);
  ASSERT_TRUE(saved.contains("ok")) << saved;
  EXPECT_EQ(saved["ok"]["dest"], (root() / "photo_edited_1.jpg").string());
  const std::string copy = saved["ok"]["asset_id"];
  EXPECT_NE(copy, id);
  EXPECT_EQ(stages(), (std::vector<std::string>{"rendering", "importing"}));
  EXPECT_EQ(sql("SELECT capture_time FROM assets WHERE id = '" + copy + "'"), std::vector<std::string>{"1600000000000"});
  EXPECT_EQ(sql("SELECT original_path FROM assets WHERE id = '" + copy + "'"), std::vector<std::string>{"photo_edited_1.jpg"});
  EXPECT_EQ(stack_of(id), Json::parse(R"({"ops":[]})"));
  EXPECT_TRUE(staging_files().empty());
  // The copy is a JPEG of the original's size, brighter than the original.
  const std::string written = platform::read_file(root() / "photo_edited_1.jpg").value();
  DecodeResult decoded = decode_image(Bytes(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()), "x.jpg");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 64u);
  EXPECT_GT(decoded->pixels[1], 100);  // green 90 lifted by half a stop to about 105

  // The next copy takes the next free name.
  const Json again = save_copy(id, stack);
  ASSERT_TRUE(again.contains("ok")) << again;
  EXPECT_EQ(again["ok"]["dest"], (root() / "photo_edited_2.jpg").string());
}

// The copy's file holds no EXIF: its row takes the original's position, place and camera, and
// its full-text entry their words.
TEST_F(EditorCommands, ACopyStandsWhereTheOriginalWasTakenAndByItsCamera) {
  const std::string id = add_asset("located.jpg", jpeg_encode_rgb(gradient(32, 24), 92).value());
  sql("UPDATE assets SET latitude = 52.52, longitude = 13.4, place = 'Berlin, Germany' WHERE id = '" + id + "'");
  sql(R"(INSERT INTO exif (asset_id, json) VALUES (')" + id +
      R"(', '{"Primary.Make":"Canon","Primary.Model":"Canon EOS R","Primary.LensModel":"RF50mm","Primary.FNumber":1.8}'))");
  {
    auto connection = program.state->current_library()->pool.acquire().value();
    ASSERT_TRUE(fts_row_upsert(*connection, *Uuid::parse(id),
                               FtsTexts{"located.jpg", "Berlin, Germany Deutschland", "Canon", "", "", ""}));
  }
  const Json saved = save_copy(id, Json::parse("{\"ops\":[" + adjust_json(0.5f) + "]}"));
  ASSERT_TRUE(saved.contains("ok")) << saved;
  const std::string copy = saved["ok"]["asset_id"];
  const std::string row = "FROM assets WHERE id = '" + copy + "'";
  EXPECT_EQ(sql("SELECT capture_time || ' ' || latitude || ' ' || longitude || ' ' || place " + row),
            std::vector<std::string>{"1600000000000 52.52 13.4 Berlin, Germany"});
  EXPECT_EQ(sql("SELECT json FROM exif WHERE asset_id = '" + copy + "'"),
            std::vector<std::string>{R"({"Primary.Make":"Canon","Primary.Model":"Canon EOS R","Primary.LensModel":"RF50mm"})"});
  EXPECT_EQ(sql("SELECT m.asset_id FROM assets_fts JOIN assets_fts_map m ON m.fts_rowid = assets_fts.rowid "
                "WHERE assets_fts MATCH '\"Deutschland\"* \"EOS\"*'"),
            std::vector<std::string>{copy});
}

TEST_F(EditorCommands, BackgroundRemovalSavesATransparentPng) {
  const std::string id = add_asset("cut.jpg", jpeg_encode_rgb(gradient(20, 20), 92).value());
  const Json removal = Json::parse(R"({"ops":[{"type":"background_removal","mask":"subject"}]})");
  // Without a stored mask (and without the model) the copy cannot be made.
  const Json missing = save_copy(id, removal);
  EXPECT_EQ(missing.value("error", ""),
            "the subject mask for this edit is missing — open the photo in the editor and run Select Subject again");
  EXPECT_TRUE(stages().empty());

  store_mask(id, 0);
  const Json saved = save_copy(id, removal);
  ASSERT_TRUE(saved.contains("ok")) << saved;
  EXPECT_EQ(saved["ok"]["dest"], (root() / "cut_edited_1.png").string());
  const std::string written = platform::read_file(root() / "cut_edited_1.png").value();
  DecodeResult decoded = decode_image(Bytes(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()), "x.png");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels[3], 0);
}

// The render itself watches the cancel: a cancel while it runs stops it, the answer is null and
// neither a staging file nor a new asset is left.
TEST_F(EditorCommands, ACancelDuringTheRenderStopsIt) {
  const std::string id = add_asset("big.jpg", jpeg_encode_rgb(gradient(2400, 1600), 92).value());
  std::string ops;
  for (std::size_t i = 0; i < kEditStackMaxOps; ++i) {
    std::string op = adjust_json(0.1f);
    op.replace(op.find("\"sharpness\":0.0"), 15, "\"sharpness\":0.5");
    ops += (i ? "," : "") + op;
  }
  const Json stack = Json::parse("{\"ops\":[" + ops + "]}");
  testing::PageCalls saving(program.fixture->port(), program.fixture->main_token());
  const int call =
      saving.start("editor_save_copy", Json{{"id", id}, {"stack", stack}, {"onProgress", {{"channel", kChannel}}}});
  ASSERT_TRUE(saving.wait_message(call, [](const Json& message) { return message["stage"] == "rendering"; }));
  program.ok("job_cancel", Json{{"kind", "save_copy"}});
  const Json answer = saving.answer(call);
  ASSERT_TRUE(answer.contains("ok")) << answer;
  EXPECT_EQ(answer["ok"], Json(nullptr));
  EXPECT_TRUE(staging_files().empty());
  EXPECT_EQ(sql("SELECT count(*) FROM assets"), std::vector<std::string>{"1"});
  EXPECT_FALSE(fs::exists(root() / "big_edited_1.jpg"));
}

TEST_F(EditorCommands, FailedCopiesLeaveNothingBehind) {
  const std::string id = add_asset("bad.jpg", jpeg_encode_rgb(gradient(20, 20), 92).value());
  store_mask(id, 255);
  const Json after_crop = Json::parse(
      R"({"ops":[{"type":"crop_rotate","rect_x":0,"rect_y":0,"rect_w":10,"rect_h":10,"rotation_deg":0},)"
      R"({"type":"background_removal","mask":"subject"}]})");
  EXPECT_EQ(save_copy(id, after_crop).value("error", ""),
            "render failed during export: mask-based ops must precede crop/rotate in the edit stack");
  const std::string unknown = Uuid::new_v4().to_string();
  EXPECT_EQ(save_copy(unknown, Json::parse(R"({"ops":[]})")).value("error", ""), "asset " + unknown + " not found");
  EXPECT_TRUE(staging_files().empty());
  EXPECT_EQ(sql("SELECT count(*) FROM assets"), std::vector<std::string>{"1"});
  EXPECT_FALSE(fs::exists(root() / "bad_edited_1.png"));
}

// The share turns read-only between the render and the import, for a moment: the save answers
// the import's failure and the staging file goes once the share takes the removal again.
TEST_F(EditorCommands, ASaveTheShareFailsAfterTheRenderLeavesNoStagingFile) {
  const std::string id = add_asset("share.jpg", jpeg_encode_rgb(gradient(2400, 1600), 92).value());
  testing::PageCalls saving(program.fixture->port(), program.fixture->main_token());
  const int call = saving.start("editor_save_copy", Json{{"id", id},
                                                         {"stack", Json::parse("{\"ops\":[" + adjust_json(0.5f) + "]}")},
                                                         {"onProgress", {{"channel", kChannel}}}});
  ASSERT_TRUE(saving.wait_message(call, [](const Json& message) { return message["stage"] == "importing"; }));
  {
    testing::ReadOnlyMount read_only(root());
    ASSERT_TRUE(read_only.mounted()) << "the test needs to mount the folder read-only (it runs as root)";
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  const Json answer = saving.answer(call);
  EXPECT_TRUE(answer.contains("error")) << answer;
  EXPECT_TRUE(staging_files().empty());
  EXPECT_FALSE(fs::exists(root() / "share_edited_1.jpg"));
  EXPECT_EQ(sql("SELECT count(*) FROM assets"), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace quillory
