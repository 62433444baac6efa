// The EXIF and movie readers against the real camera and phone files of the developers' corpus,
// file by file, with the facts its manifest records.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/exif/exif_data.h"
#include "core/quicktime/quicktime_info.h"
#include "tests/support/real_fixtures.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

using testing::ManifestRow;

std::vector<std::uint8_t> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string extension(const std::string& name) {
  std::string ext = fs::path(name).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Files whose facts differ from what the manifest's tool reported, because this reader follows
// the program's reading rules.
const std::map<std::string, std::string> kReadNothing = {
    // The GPS directory pointer lies past the end of the EXIF segment.
    {"fuzz-jpeg-makernote.jpg", "directory outside its segment"},
};

void check_photo(const ManifestRow& row, const ExifData& data) {
  SCOPED_TRACE(row.file);
  if (kReadNothing.contains(row.file)) {
    EXPECT_TRUE(data.fields.empty());
    EXPECT_FALSE(data.orientation || data.capture_time || data.latitude);
    return;
  }
  std::smatch m;
  // A JPEG XL's decoder applies its codestream's orientation; its Exif one is not the callers' turn.
  if (extension(row.file) == ".jxl") {
    EXPECT_FALSE(data.orientation);
  } else if (std::regex_search(row.description, m, std::regex(R"(Orientation (\d+))"))) {
    EXPECT_EQ(data.orientation, std::stoul(m[1]));
  } else {
    EXPECT_FALSE(data.orientation);
  }

  if (std::regex_search(row.description, m,
                        std::regex(R"((?:ExifIFD|IFD0):DateTimeOriginal (\d+):(\d+):(\d+) (\d+):(\d+):(\d+))"
                                   R"((?: OffsetTimeOriginal ([+-])(\d\d):(\d\d)| \(no offset\)))"))) {
    std::tm civil{};
    civil.tm_year = std::stoi(m[1]) - 1900;
    civil.tm_mon = std::stoi(m[2]) - 1;
    civil.tm_mday = std::stoi(m[3]);
    civil.tm_hour = std::stoi(m[4]);
    civil.tm_min = std::stoi(m[5]);
    civil.tm_sec = std::stoi(m[6]);
    ASSERT_TRUE(data.capture_time);
    EXPECT_EQ(data.capture_time->local_ms, std::int64_t{::timegm(&civil)} * 1000);
    if (m[7].matched) {
      const int minutes = std::stoi(m[8]) * 60 + std::stoi(m[9]);
      EXPECT_EQ(data.capture_time->offset_minutes, m[7] == "-" ? -minutes : minutes);
    } else {
      EXPECT_FALSE(data.capture_time->offset_minutes);
    }
  }

  if (std::regex_search(row.description, m, std::regex(R"(GPS (-?\d+\.\d+),(-?\d+\.\d+))"))) {
    ASSERT_TRUE(data.latitude && data.longitude);
    EXPECT_NEAR(*data.latitude, std::stod(m[1]), 6e-6);
    EXPECT_NEAR(*data.longitude, std::stod(m[2]), 6e-6);
  } else {
    EXPECT_FALSE(data.latitude);
    EXPECT_FALSE(data.longitude);
  }
}

void check_video(const ManifestRow& row, const std::optional<QuickTimeInfo>& info) {
  SCOPED_TRACE(row.file);
  ASSERT_TRUE(info);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(row.description, m, std::regex(R"(ffprobe \S+ (\d+)x(\d+) ([\d.]+) fps ([\d.]+) s)")));
  std::uint32_t width = std::stoul(m[1]);
  std::uint32_t height = std::stoul(m[2]);
  if (std::regex_search(row.description, std::regex(R"(Rotation (90|270))"))) std::swap(width, height);
  EXPECT_EQ(info->width, width);
  EXPECT_EQ(info->height, height);
  ASSERT_TRUE(info->frame_rate);
  EXPECT_NEAR(*info->frame_rate, std::stod(m[3]), 0.01);
  ASSERT_TRUE(info->duration_ms);
  EXPECT_NEAR(static_cast<double>(*info->duration_ms), std::stod(m[4]) * 1000, 6);

  const auto created = info->metadata.find("com.apple.quicktime.creationdate");
  if (std::regex_search(row.description, m,
                        std::regex(R"(QuickTime CreationDate (\d+):(\d+):(\d+) (\S+)([+-]\d\d):(\d\d))"))) {
    ASSERT_NE(created, info->metadata.end());
    EXPECT_EQ(created->second, m[1].str() + "-" + m[2].str() + "-" + m[3].str() + "T" + m[4].str() +
                                   m[5].str() + m[6].str());
  } else {
    EXPECT_EQ(created, info->metadata.end());
  }

  const auto location = info->metadata.find("com.apple.quicktime.location.ISO6709");
  if (std::regex_search(row.description, m, std::regex(R"(GPS (-?\d+\.\d+),(-?\d+\.\d+))"))) {
    ASSERT_NE(location, info->metadata.end());
    std::smatch iso;
    ASSERT_TRUE(std::regex_search(location->second, iso, std::regex(R"(^([+-][\d.]+)([+-][\d.]+))")));
    EXPECT_NEAR(std::stod(iso[1]), std::stod(m[1]), 1e-4);
    EXPECT_NEAR(std::stod(iso[2]), std::stod(m[2]), 1e-4);
  } else {
    EXPECT_EQ(location, info->metadata.end());
  }
}

TEST(RealFixtures, OrientationCaptureTimeAndPositionFileByFile) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const fs::path root = testing::real_fixtures_dir();
  const std::set<std::string> photo_containers = {".jpg", ".png", ".heic", ".hif", ".avif", ".webp", ".tif", ".tiff",
                                                  ".dng", ".nef", ".arw", ".jxl", ".raf", ".rw2", ".cr3"};
  const std::set<std::string> movie_containers = {".mov", ".mp4", ".3gp"};
  int photos = 0;
  int videos = 0;
  for (const auto& row : testing::real_manifest_rows()) {
    const fs::path path = root / row.file;
    ASSERT_TRUE(fs::is_regular_file(path)) << row.file;
    // Every file goes through both readers, whatever it holds: neither may fail on it.
    const ExifData data = exif_parse(read_all(path));
    const auto movie = quicktime_read_file(path);
    const std::string ext = extension(row.file);
    if (photo_containers.contains(ext)) {
      check_photo(row, data);
      ++photos;
    } else if (movie_containers.contains(ext) && row.description.find("ffprobe: ") == std::string::npos) {
      check_video(row, movie);
      ++videos;
    }
  }
  EXPECT_GT(photos, 50);
  EXPECT_EQ(videos, 6);
}

}  // namespace
}  // namespace quillory
