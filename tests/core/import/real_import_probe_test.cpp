// Every file of the developers' real corpus through the import pipeline into one library, each
// outcome checked against the facts its manifest records: a row of the right kind, size, capture
// time, position and camera for media, no row for damaged files, "not media" for sidecars.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <regex>
#include <string_view>

#include "tests/core/import/import_pipeline_fixture.h"
#include "tests/support/real_fixtures.h"
#include "tests/support/scoped_env.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

struct ManifestRow {
  std::string file;
  std::string about;  // what the file exercises
  std::string facts;  // after "Verified: "
};

// The manifest's rows with facts checked by hand, split where those facts begin.
std::vector<ManifestRow> manifest_rows() {
  std::vector<ManifestRow> rows;
  constexpr std::string_view kVerified = "Verified: ";
  for (testing::ManifestRow& row : testing::real_manifest_rows()) {
    const std::size_t at = row.description.rfind(kVerified);
    if (at == std::string::npos) continue;
    rows.push_back({std::move(row.file), row.description.substr(0, at), row.description.substr(at + kVerified.size())});
  }
  return rows;
}

std::string lower_extension(const std::string& name) {
  std::string ext = fs::path(name).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

std::optional<std::smatch> search(const std::string& text, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) return std::nullopt;
  return m;
}

using Size = std::pair<std::int64_t, std::int64_t>;

Size size_of(const std::smatch& m, std::size_t first) { return {std::stoll(m[first]), std::stoll(m[first + 1])}; }

// Unix milliseconds of "YYYY:MM:DD HH:MM:SS" read as UTC, shifted by a "+HH:MM" offset when given.
std::int64_t utc_ms(const std::smatch& m, std::size_t first, const std::string& offset = "") {
  std::tm civil{};
  civil.tm_year = std::stoi(m[first]) - 1900;
  civil.tm_mon = std::stoi(m[first + 1]) - 1;
  civil.tm_mday = std::stoi(m[first + 2]);
  civil.tm_hour = std::stoi(m[first + 3]);
  civil.tm_min = std::stoi(m[first + 4]);
  civil.tm_sec = std::stoi(m[first + 5]);
  std::int64_t ms = std::int64_t{::timegm(&civil)} * 1000;
  if (offset.size() == 6) {
    const std::int64_t minutes = std::stoi(offset.substr(1, 2)) * 60 + std::stoi(offset.substr(4, 2));
    ms -= (offset[0] == '-' ? -minutes : minutes) * 60'000;
  }
  return ms;
}

// Damaged files that import all the same: cut short inside their picture, they show the rows
// they hold, grey below, as image viewers do.
bool shows_what_it_holds(const ManifestRow& row) {
  return row.file == "broken-truncated.jpg" || row.file == "broken-truncated.gif" ||
         row.file == "raw-sony-zve10-trunc.arw";  // its thumbnail
}

// The RAW samples without image data (the manifest's METADATA-ONLY rows) that have no embedded
// preview either: refused, saying what they lack. The others show their preview, marked.
const std::map<std::string, std::string> kRawRefusals = {
    {"raw-canon-350d-meta.dng", "decode failed: the RAW file holds no image data"},
    {"raw-nikon-d70-meta.nef", "decode failed: the RAW image data is corrupt"},
};

bool is_damaged(const ManifestRow& row) {
  if (shows_what_it_holds(row)) return false;
  return row.file.starts_with("broken-") || row.file.starts_with("fuzz-") || row.about.find("not decodable") != std::string::npos;
}


bool is_video(const ManifestRow& row) { return lower_extension(row.file) == ".mov" || lower_extension(row.file) == ".mp4" || lower_extension(row.file) == ".3gp"; }

// The size the catalogue shows: upright, as the picture is displayed.
std::optional<Size> displayed_size(const ManifestRow& row) {
  const std::string ext = lower_extension(row.file);
  const auto turned = search(row.facts, R"(Orientation [5-8]|Rotation (90|270))").has_value();
  if (is_video(row)) {
    const auto m = search(row.facts, R"(ffprobe \S+ (\d+)x(\d+))");
    if (!m) return std::nullopt;
    Size stored = size_of(*m, 1);
    // The manifest gives coded pixels; this phone clip's are 12:11, so it is shown at 4:3.
    if (row.file == "3gp-phone-h263.3gp") stored.first = stored.first * 12 / 11;
    return turned ? Size{stored.second, stored.first} : stored;
  }
  if (ext == ".jxl") {
    const auto m = search(row.facts, R"(djxl decodes (\d+)x(\d+))");
    return m ? std::optional(size_of(*m, 1)) : std::nullopt;
  }
  const auto m = search(row.facts, R"(^[^;]+; (\d+)x(\d+))");
  if (!m) return std::nullopt;
  const Size stored = size_of(*m, 1);
  if (ext == ".svg") {
    // Drawn at its longer edge raised to 1024.
    const double s = 1024.0 / static_cast<double>(std::max(stored.first, stored.second));
    return Size{std::llround(stored.first * s), std::llround(stored.second * s)};
  }
  return turned ? Size{stored.second, stored.first} : stored;
}

// The capture time the manifest's dates give, in Unix milliseconds (an offset-less camera time
// counts as UTC, the importer's offset here).
std::optional<std::int64_t> capture_ms(const ManifestRow& row) {
  const std::string date = R"((\d+):(\d+):(\d+) (\d+):(\d+):(\d+))";
  if (auto m = search(row.facts, R"((?:ExifIFD|IFD0):DateTimeOriginal )" + date + R"((?: OffsetTimeOriginal ([+-]\d\d:\d\d))?)")) {
    return utc_ms(*m, 1, (*m)[7]);
  }
  if (auto m = search(row.facts, "QuickTime CreationDate " + date + R"(([+-]\d\d):(\d\d))")) {
    return utc_ms(*m, 1, (*m)[7].str() + ":" + (*m)[8].str());
  }
  if (auto m = search(row.facts, "mvhd CreateDate " + date)) return utc_ms(*m, 1);
  return std::nullopt;
}

// "Make Model" as the manifest writes it, when its third fact names the camera.
std::optional<std::string> camera(const ManifestRow& row) {
  const auto m = search(row.facts, R"(^[^;]+; \d+x\d+; ([^;]+);)");
  if (!m) return std::nullopt;
  const std::string text = (*m)[1];
  static const std::regex other(
      R"(^(\d+ frames|avifdec|UserComment|exiftool|mvhd|ImageMagick|libheif|ExifIFD|IFD0|GPS|djxl|Orientation|lens|face|ffprobe|UserData|LibRaw|QuickTime))");
  if (std::regex_search(text, other)) return std::nullopt;
  return text;
}

class RealImportProbe : public testing::ImportPipelineTest {
 protected:
  std::string one(const std::string& id, const std::string& expression) {
    const auto values = texts("SELECT coalesce(" + expression + ", '') FROM assets LEFT JOIN exif ON exif.asset_id = assets.id "
                              "WHERE assets.id = '" + id + "'");
    return values.empty() ? "" : values[0];
  }

  void check_imported(const ManifestRow& row, const std::string& id) {
    EXPECT_EQ(one(id, "kind"), is_video(row) ? "video" : "photo");
    // A RAW sample whose sensor data was stripped or cut off shows its embedded preview, marked
    // as such.
    const bool stripped = row.about.find("METADATA-ONLY") != std::string::npos ||
                          (row.file.starts_with("raw-") && row.about.find("truncated") != std::string::npos);
    EXPECT_EQ(one(id, "raw_data_damaged"), stripped ? "1" : "0");
    if (const auto size = displayed_size(row); size && !stripped) {
      const std::int64_t width = std::stoll(one(id, "width"));
      const std::int64_t height = std::stoll(one(id, "height"));
      if (lower_extension(row.file) == ".ico") {
        // The manifest gives the first entry's size; the largest entry is decoded.
        EXPECT_GE(width, size->first);
        EXPECT_GE(height, size->second);
      } else {
        EXPECT_EQ(Size(width, height), *size);
      }
    } else if (!size && !stripped) {
      ADD_FAILURE() << "no size in the manifest";
    }
    if (const auto when = capture_ms(row)) {
      EXPECT_EQ(one(id, "capture_time"), std::to_string(*when));
    }
    if (const auto m = search(row.facts, R"(GPS (-?\d+\.\d+),(-?\d+\.\d+))")) {
      const std::string latitude = one(id, "latitude");
      const std::string longitude = one(id, "longitude");
      ASSERT_FALSE(latitude.empty() || longitude.empty()) << "no position";
      EXPECT_NEAR(std::stod(latitude), std::stod((*m)[1]), 1e-4);
      EXPECT_NEAR(std::stod(longitude), std::stod((*m)[2]), 1e-4);
    } else {
      EXPECT_EQ(one(id, "latitude"), "");
    }
    if (!is_video(row)) {
      if (const auto expected = camera(row)) {
        EXPECT_EQ(one(id, "trim(json_extract(json, '$.\"Primary.Make\"'), ' \"') || ' ' || "
                      "trim(json_extract(json, '$.\"Primary.Model\"'), ' \"')"),
                  *expected);
      }
      if (const auto m = search(row.facts, R"(lens '([^']+)')")) {
        EXPECT_EQ(one(id, "trim(json_extract(json, '$.\"Primary.LensModel\"'), ' \"')"), (*m)[1].str());
      }
    }
  }
};

TEST_F(RealImportProbe, EveryRealFileImportsWithItsFactsOrFailsCleanly) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  testing::ScopedEnv bridge;
  bridge.set("QUILLORY_RAWLINK_PATH", std::string(QUILLORY_BUILD_DIR) + "/libquillory_rawlink.so");
  const fs::path dir = testing::real_fixtures_dir();
  const auto rows = manifest_rows();
  ASSERT_GT(rows.size(), 100u);
  for (const ManifestRow& row : rows) {
    SCOPED_TRACE(row.file + ": " + row.facts);
    const auto before = count("SELECT COUNT(*) FROM assets");
    const ImportEvent event = run(dir / row.file, "probe/" + row.file);
    const std::string ext = lower_extension(row.file);
    if (ext == ".aae" || ext == ".xmp") {
      EXPECT_TRUE(std::holds_alternative<import_events::FileNotMedia>(event));
      EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), before);
      continue;
    }
    if (const auto refusal = kRawRefusals.find(row.file); refusal != kRawRefusals.end()) {
      const auto* failed = std::get_if<import_events::FileFailed>(&event);
      ASSERT_TRUE(failed) << "a RAW file without image data imported";
      EXPECT_EQ(failed->error, refusal->second);
      EXPECT_FALSE(fs::exists(root() / "probe" / row.file));
      continue;
    }
    // A damaged file that some decoder still reads may import; every other one fails, leaving
    // no row and no copy.
    if (is_damaged(row) && row.facts.find("decodes (") == std::string::npos) {
      const auto* failed = std::get_if<import_events::FileFailed>(&event);
      EXPECT_TRUE(failed) << "a damaged file did not fail";
      EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), before);
      EXPECT_FALSE(fs::exists(root() / "probe" / row.file));
      continue;
    }
    const auto* imported = std::get_if<import_events::FileImported>(&event);
    if (!imported) {
      const auto* failed = std::get_if<import_events::FileFailed>(&event);
      ADD_FAILURE() << "not imported: " << (failed ? failed->error : "not media");
      continue;
    }
    check_imported(row, imported->asset_id);
  }
}

}  // namespace
}  // namespace quillory
