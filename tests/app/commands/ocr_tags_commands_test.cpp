// Text recognition and scene tag commands as the page calls them, over the page's WebSocket, on
// a created library and a model store of the test's own.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "mlrt/model_catalogue.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/mlrt/model_server.h"
#include "tests/mlrt/runtime_paths.h"

namespace quillory {
namespace {

class OcrTagsCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready"); }
  std::vector<std::string> sql(const std::string& statement) { return testing::catalogue_rows(*program.state, statement); }
  std::string asset(const std::string& kind = "photo") {
    const std::string id = Uuid::new_v4().to_string();
    sql("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES ('" + id + "', '" +
        kind + "', 'p/" + id + "', x'" + testing::seeded_hash_hex(++assets_) + "', 'p.jpg', 1)");
    sql("INSERT INTO thumbs (asset_id, size, path, width, height, generated_at) VALUES ('" + id +
        "', 512, 't.webp', 512, 384, 1)");
    return id;
  }
  std::filesystem::path store() const { return computer.dir / "config" / "quillory" / "onnx"; }
  // The published file (this test program's stand-in of it), as a download leaves it.
  void install(const std::string& file) {
    std::filesystem::create_directories(store());
    const bool runtime = file == builtin_runtime_package().file;
    std::filesystem::copy_file(runtime ? testing::kRuntimeFolder / file : testing::kTestModels / "published" / file,
                               store() / file, std::filesystem::copy_options::overwrite_existing);
  }
  void tag(const std::string& id, const std::string& label, double probability) {
    sql("INSERT INTO asset_tags (asset_id, label_id, probability) VALUES ('" + id + "', '" + label + "', " +
        std::to_string(probability) + ")");
  }

  testing::TestComputer computer;
  testing::WireProgram program{computer.state()};
  int assets_ = 0;
};

TEST(OcrTagsCommandsWithoutALibrary, AnswerThatNoneIsOpen) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  const std::string id = Uuid::new_v4().to_string();
  for (const auto& [command, args] : std::vector<std::pair<std::string, Json>>{
           {"ocr_status", Json::object()},
           {"ocr_asset_texts", {{"id", id}}},
           {"tags_status", Json::object()},
           {"tags_for_asset", {{"id", id}, {"locale", "en"}}},
           {"tags_library_list", {{"locale", "en"}, {"selected", Json::array()}}}}) {
    EXPECT_EQ(program.error(command, args), "no library is currently open") << command;
  }
}

TEST_F(OcrTagsCommands, OcrStatusReportsPacksRuntimeAndCounts) {
  Json status = program.ok("ocr_status");
  EXPECT_EQ(status.dump(),
            R"({"backend":"onnx","detector_installed":false,"runtime_installed":false,"packs":[{"id":"latin",)"
            R"("installed":false},{"id":"cjk","installed":false},{"id":"cyrillic","installed":false}],)"
            R"("not_published":[],"counts":{"pending":0,"scanned":0},"will_recognize":false})");
  const std::string pending = asset();
  const std::string scanned = asset();
  const std::string trashed = asset();
  const std::string missing = asset();
  sql("UPDATE assets SET ocr_status = 'scanned' WHERE id IN ('" + scanned + "', '" + trashed + "', '" + missing + "')");
  sql("UPDATE assets SET deleted_at = 1 WHERE id = '" + trashed + "'");
  sql("UPDATE assets SET missing_since = 1 WHERE id = '" + missing + "'");
  install("ch_PP-OCRv5_det_mobile.onnx");
  install("cyrillic_PP-OCRv5_rec_mobile.onnx");
  status = program.ok("ocr_status");
  EXPECT_EQ(status["counts"], (Json{{"pending", 1}, {"scanned", 2}}));
  EXPECT_EQ(status["detector_installed"], true);
  EXPECT_EQ(status["packs"][2]["installed"], true);
  EXPECT_EQ(status["will_recognize"], false);  // no runtime yet
  install(builtin_runtime_package().file);
  EXPECT_EQ(program.ok("ocr_status")["will_recognize"], true);
  // A pack copied in by hand with other bytes is not installed, and said to be not the published file.
  std::ofstream(store() / "latin_PP-OCRv5_rec_mobile.onnx") << "copied by hand";
  status = program.ok("ocr_status");
  EXPECT_EQ(status["packs"][0], (Json{{"id", "latin"}, {"installed", false}}));
  EXPECT_EQ(status["not_published"], Json::array({"latin_PP-OCRv5_rec_mobile.onnx"}));
}

TEST_F(OcrTagsCommands, AssetTextsAnswerTheStoredLinesOrNull) {
  const std::string id = asset();
  EXPECT_EQ(program.ok("ocr_asset_texts", {{"id", id}}), Json(nullptr));
  sql("INSERT INTO asset_ocr (asset_id, source_w, source_h, scanned_at) VALUES ('" + id + "', 640, 480, 9)");
  sql("INSERT INTO asset_texts (asset_id, line_index, text, confidence, quad_json) VALUES ('" + id +
      "', 0, 'Exit', 0.5, '[1,2,3,4,5,6,7,8.5]')");
  EXPECT_EQ(program.ok("ocr_asset_texts", {{"id", id}}).dump(),
            R"({"source_w":640,"source_h":480,"lines":[{"quad":[1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.5],"text":"Exit",)"
            R"("confidence":0.5}]})");
  sql("UPDATE asset_texts SET quad_json = '[1,2]'");
  EXPECT_EQ(program.error("ocr_asset_texts", {{"id", id}}), "stored quad of asset " + id + " line 0 is malformed");
  EXPECT_EQ(program.error("ocr_asset_texts", {{"id", "nope"}}).rfind("invalid argument `id`", 0), 0u);
}

TEST_F(OcrTagsCommands, TagStatusCountsAndNeedsModelAndRuntime) {
  const std::string pending = asset("video");
  const std::string tagged = asset();
  const std::string trashed = asset();
  sql("UPDATE assets SET tag_status = 'tagged' WHERE id IN ('" + tagged + "', '" + trashed + "')");
  sql("UPDATE assets SET deleted_at = 1 WHERE id = '" + trashed + "'");
  install("clip-vit-b-32-vision-quantized.onnx");
  EXPECT_EQ(program.ok("tags_status")["model_installed"], false);  // both files are the model
  install("clip-vit-b-32-text-quantized.onnx");
  EXPECT_EQ(program.ok("tags_status").dump(),
            R"({"backend":"onnx","model_installed":true,"runtime_installed":false,"not_published":[],)"
            R"("counts":{"pending":1,"tagged":1},"will_tag":false,"unavailable":null})");
}

TEST_F(OcrTagsCommands, TagNamesFollowTheLocaleAndTheListNarrowsToTheSelection) {
  const std::string a = asset();
  const std::string b = asset();
  tag(a, "dog", 0.5), tag(a, "cat", 0.5), tag(a, "beach", 0.9), tag(a, "not_in_vocabulary", 0.95);
  tag(b, "dog", 0.4);
  EXPECT_EQ(program.ok("tags_for_asset", {{"id", a}, {"locale", "de-AT"}}), (Json{"Strand", "Katze", "Hund"}));
  EXPECT_EQ(program.ok("tags_for_asset", {{"id", a}, {"locale", "pt"}}), (Json{"Beach", "Cat", "Dog"}));
  EXPECT_EQ(program.ok("tags_for_asset", {{"id", a}, {"locale", ""}}), (Json{"Beach", "Cat", "Dog"}));
  EXPECT_EQ(program.ok("tags_for_asset", {{"id", Uuid::new_v4().to_string()}, {"locale", "en"}}), Json::array());

  const Json all = program.ok("tags_library_list", {{"locale", "de"}, {"selected", Json::array()}});
  ASSERT_EQ(all.size(), 3u) << all;  // the label outside the vocabulary is left out
  EXPECT_EQ(all[0].dump(),
            R"({"id":"beach","name":"Strand","names":["Beach","sand","coast","Strand","Küste","Plage","côte",)"
            R"("Spiaggia","costa","tengerpart","Пляж","побережье","ビーチ","浜辺","海滩","沙滩"],"count":1,)"
            R"("theme":"nature","theme_name":"Natur","theme_rank":0})");
  EXPECT_EQ(all[2]["id"], "dog");
  EXPECT_EQ(all[2]["count"], 2);
  const Json both = program.ok("tags_library_list", {{"locale", "en"}, {"selected", {"cat", "cat"}}});
  ASSERT_EQ(both.size(), 3u);
  EXPECT_EQ(both[2]["count"], 1);
  EXPECT_EQ(program.ok("tags_library_list", {{"locale", "en"}, {"selected", {"owl"}}}), Json::array());
}

TEST(OcrModelsDownload, DownloadsTheDetectorTheChosenPacksAndTheRuntime) {
  testing::TestComputer computer;
  testing::ModelServer server;
  computer.env.set("QUILLORY_MODELS_URL", server.base_url() + "/");
  server.route("/ocr/pp-ocrv5-rapidocr-3.9.2/det/ch_PP-OCRv5_det_mobile.onnx", testing::Serve::NotFound);
  testing::WireProgram program(computer.state());
  const Json error = json_parse_strict(
                         program.error("ocr_models_download", R"({"packs":["cjk","cjk"],"onEvent":{"channel":3}})"_json))
                         .value();
  EXPECT_EQ(error["code"], "network");
  EXPECT_EQ(error["file"], "ch_PP-OCRv5_det_mobile.onnx");
  std::vector<Json> messages;
  for (const Json& frame : program.messages()) {
    if (frame["channel"] == 3 && frame.contains("message")) messages.push_back(frame["message"]);
  }
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0], (Json{{"type", "started"},
                               {"files", 3},
                               {"total_bytes", 4'819'576 + 16'631'306 + builtin_runtime_package().size}}));
  EXPECT_EQ(program.error("ocr_models_download", R"({"packs":["Latin"],"onEvent":{"channel":4}})"_json)
                .rfind("invalid argument `packs`", 0),
            0u);
}

}  // namespace
}  // namespace quillory
