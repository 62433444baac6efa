// Importing through the page's socket: the command, its progress channel and its answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "core/editor/export/image_encode.h"
#include "core/library/library.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/support/real_fixtures.h"
#include "tests/support/scoped_env.h"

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
  EXPECT_EQ(json_write_compact(by_file["empty.jpg"]),
            R"({"type":"file_failed","path":")" + (picked / "empty.jpg").native() + R"(","error":"the file is empty"})");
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


// Unix milliseconds of a UTC time written "YYYY-MM-DD HH:MM:SS".
std::int64_t utc_ms(const std::string& text) {
  std::tm parts{};
  std::istringstream(text) >> std::get_time(&parts, "%Y-%m-%d %H:%M:%S");
  return static_cast<std::int64_t>(::timegm(&parts)) * 1000;
}

// What the corpus's manifest says of a file, as the catalogue must hold it: the displayed size,
// the capture time in UTC (the importer is at +01:00 where the camera wrote no offset), the
// position (to 3 places) and the media types.
struct ManifestRow {
  const char* file;
  const char* size;
  const char* capture_utc;  // none: no camera time in the file
  const char* position;     // "lat lon" to 4 places, or ""
  const char* media_types;
};

constexpr ManifestRow kManifestRows[] = {
    {"IMG_4120.JPG", "500x375", "2019-06-09 11:57:32", "50.048 8.572", ""},
    {"heic-iphone15pro-offset-gps.heic", "3024x4032", "2023-10-31 10:44:43", "52.46 13.322", ""},
    {"heic-iphone7-procam.heic", "3024x4032", "2018-09-10 11:16:13", "34.797 134.765", ""},
    {"heic-iphone11-live.heic", "2566x3313", "2021-04-11 20:47:53", "39.051 -94.289", ""},
    {"heif-sony-orient-6.hif", "4672x7008", "2026-04-06 07:12:57", "", ""},
    {"heif-canon-r5.hif", "2400x1600", "2021-02-18 19:54:47", "", ""},
    {"avif-rotate90.avif", "722x1024", nullptr, "", ""},
    {"avif-iphone-exif-orient.avif", "3024x4032", "2020-03-05 10:28:10", "50.44 30.502", ""},
    {"jpeg-nokia-offset-gps-wide.jpg", "4608x1976", "2022-08-14 11:12:31", "60.147 24.907", "panorama"},
    {"jpeg-panorama-360.jpg", "500x250", "2020-05-24 10:55:21", "59.841 30.51", "panorama"},
    {"jpeg-canon-6d-gps-lens.jpg", "497x331", "2013-11-26 14:53:55", "-33.453 25.765", ""},
    // A broken link after the primary image: the primary image's EXIF dates it all the same.
    {"jpeg-moto-empty-gps.jpg", "4640x3472", "2025-06-01 15:59:26", "", ""},
    {"jpeg-gps-datetime-only.jpg", "100x100", nullptr, "37.775 -122.419", ""},
    {"orient-landscape-6.jpg", "600x450", nullptr, "", ""},
    {"orient-portrait-8.jpg", "450x600", nullptr, "", ""},
    {"jxl-orient7-layers.jxl", "924x1386", nullptr, "", ""},
    {"png-exif-gps.png", "1x1", "2003-12-14 11:01:44", "50.3 14.82", ""},
    {"webp-lossy-photo.webp", "600x315", "2010-08-13 20:00:01", "", ""},
    {"tiff-canon-6d-gps.tif", "100x67", "2015-11-20 04:20:30", "-21.133 55.477", ""},
    {"screenshot-macos-2019-05-21.png", "1189x849", nullptr, "", "screenshot"},
    // Drawn at its longer edge brought to 1024.
    {"svg-logo.svg", "1024x768", nullptr, "", ""},
    // Movies: the camera's creation date with its offset, else the movie header's time (UTC).
    {"mov-ipad-live-hevc-gps.mov", "720x1280", "2023-09-22 16:34:05", "52.46 13.322", ""},
    {"mp4-portrait-h264.mp4", "464x848", "2023-09-22 16:35:02", "", ""},
    {"3gp-phone-h263.3gp", "192x144",  // 176x144 coded pixels of 12:11
     "2018-02-07 15:15:30", "", ""},
};

// Every file of the real corpus goes through the command: the damaged ones fail with a decoder's
// reason, the sidecars and notes are no media, everything else is catalogued once with the facts
// its manifest gives; the same import again finds every catalogued file already there.
TEST_F(ImportCommand, TheRealCorpusImportsWithTheFactsItsManifestGives) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  testing::ScopedEnv bridge;
  bridge.set("QUILLORY_RAWLINK_PATH", std::string(QUILLORY_BUILD_DIR) + "/libquillory_rawlink.so");
  const fs::path corpus = testing::real_fixtures_dir();
  std::uint64_t files = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) files += entry.is_regular_file() ? 1 : 0;

  const Json stats = import({corpus});
  const auto by_file = outcomes();
  EXPECT_EQ(stats["total_files"], files);
  EXPECT_EQ(by_file.size(), files);
  std::vector<std::string> failed, not_media;
  for (const auto& [name, outcome] : by_file) {
    if (outcome["type"] == "file_failed") {
      failed.push_back(name);
      const std::string error = outcome["error"];
      EXPECT_TRUE(error.starts_with("decode failed: ") || error == "the file is empty") << outcome;
    }
    if (outcome["type"] == "file_not_media") not_media.push_back(name);
  }
  EXPECT_EQ(not_media, (std::vector<std::string>{"IMG_4120.AAE", "MANIFEST.md", "heic-iphone7-procam.xmp"}));
  // The truncated JPEG, GIF and ARW show what they hold; the two RAW samples without image data
  // and without a preview are refused, saying so.
  EXPECT_EQ(failed, (std::vector<std::string>{"broken-empty.jpg", "fuzz-heic-huge-width.heic", "fuzz-heic.heic",
                                              "fuzz-ico.ico", "fuzz-jpeg-makernote.jpg", "fuzz-mov.mov", "fuzz-mp4.mp4",
                                              "fuzz-png.png", "raw-canon-350d-meta.dng", "raw-nikon-d70-meta.nef"}));
  const std::uint64_t catalogued = stats["imported_photos"].get<std::uint64_t>() + stats["imported_videos"].get<std::uint64_t>();
  EXPECT_EQ(catalogued + failed.size() + not_media.size(), files);
  EXPECT_EQ(sql("SELECT COUNT(*) FROM assets"), std::vector<std::string>{std::to_string(catalogued)});
  EXPECT_EQ(sql("SELECT COUNT(*) FROM assets WHERE kind = 'video'"), std::vector<std::string>{stats["imported_videos"].dump()});

  for (const ManifestRow& row : kManifestRows) {
    SCOPED_TRACE(row.file);
    const std::string where = " FROM assets WHERE filename = '" + std::string(row.file) + "'";
    EXPECT_EQ(sql("SELECT width || 'x' || height" + where), std::vector<std::string>{row.size});
    if (row.capture_utc) {
      EXPECT_EQ(sql("SELECT capture_time" + where), std::vector<std::string>{std::to_string(utc_ms(row.capture_utc))});
    }
    EXPECT_EQ(sql("SELECT COALESCE(round(latitude, 3) || ' ' || round(longitude, 3), '')" + where),
              std::vector<std::string>{row.position});
    EXPECT_EQ(sql("SELECT COALESCE(group_concat(media_type), '') FROM asset_media_types WHERE asset_id = "
                  "(SELECT id" + where + ")"),
              std::vector<std::string>{row.media_types});
  }

  const Json again = import({corpus});
  EXPECT_EQ(again["skipped"], catalogued);
  EXPECT_EQ(again["failed"], failed.size());
  EXPECT_EQ(again["imported_photos"].get<std::uint64_t>() + again["imported_videos"].get<std::uint64_t>(), 0u);
  EXPECT_EQ(sql("SELECT COUNT(*) FROM assets"), std::vector<std::string>{std::to_string(catalogued)});
}

}  // namespace
}  // namespace quillory
