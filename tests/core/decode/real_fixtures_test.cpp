#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "core/decode/decoder_registry.h"
#include "core/decode/extension.h"
#include "tests/support/real_fixtures.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

struct ManifestEntry {
  std::string file;
  std::string facts;
};

std::vector<ManifestEntry> read_manifest(const fs::path& path) {
  std::ifstream in(path);
  std::vector<ManifestEntry> entries;
  static const std::regex row(R"(^\| `([^`]+)` \|.*Verified: ([^|]*)\|\s*$)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, row)) {
      entries.push_back({m[1], m[2]});
    }
  }
  return entries;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> size_after(const std::string& text,
                                                                  const std::string& marker) {
  static const std::regex size(R"((\d+)x(\d+))");
  const auto at = text.find(marker);
  if (at == std::string::npos) {
    return std::nullopt;
  }
  std::smatch m;
  const std::string rest = text.substr(at + marker.size());
  if (!std::regex_search(rest, m, size)) {
    return std::nullopt;
  }
  return std::pair{static_cast<std::uint32_t>(std::stoul(m[1])),
                   static_cast<std::uint32_t>(std::stoul(m[2]))};
}

bool is_image_we_decode(const std::string& file) {
  return extension_in(file, {"jpg", "jpeg", "png", "gif", "bmp", "ico", "tif", "tiff", "webp",
                             "avif", "jxl", "heic", "heif", "hif", "svg"});
}

// The size a picture decodes to: JPEG XL with its codestream orientation applied (djxl's size),
// HEIF/AVIF turned by its own quarter rotation unless EXIF orientation turns it, SVG at its
// longer edge clamped to 1024..4096, everything else as stored.
std::optional<std::pair<std::uint32_t, std::uint32_t>> expected_size(const ManifestEntry& e) {
  if (extension_is(e.file, "jxl")) {
    return size_after(e.facts, "djxl decodes");
  }
  auto stored = size_after(e.facts, ";");
  static const std::regex quarter_turn(R"(Rotation (90|270))");
  static const std::regex exif_turn(R"(Orientation [2-8])");
  if (stored && extension_in(e.file, {"avif", "heic", "heif", "hif"}) && std::regex_search(e.facts, quarter_turn) &&
      !std::regex_search(e.facts, exif_turn)) {
    return std::pair{stored->second, stored->first};
  }
  if (stored && extension_is(e.file, "svg")) {
    const double longer = std::max(stored->first, stored->second);
    const double s = std::clamp(longer, 1024.0, 4096.0) / longer;
    return std::pair{static_cast<std::uint32_t>(std::lround(stored->first * s)),
                     static_cast<std::uint32_t>(std::lround(stored->second * s))};
  }
  return stored;
}

// Damaged files whose data ends inside the picture: they show the rows they hold at their full
// size (grey below), as image viewers show them, where the manifest's tools refused them.
const std::set<std::string> kCutShortButShown = {"broken-truncated.jpg", "broken-truncated.gif"};

TEST(RealFixtures, DecodedSizesAndRefusalsMatchTheManifest) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const fs::path dir = testing::real_fixtures_dir();
  int checked = 0;
  for (const ManifestEntry& e : read_manifest(dir / "MANIFEST.md")) {
    if (!is_image_we_decode(e.file)) {
      continue;
    }
    SCOPED_TRACE(e.file + ": " + e.facts);
    std::ifstream in(dir / e.file, std::ios::binary);
    ASSERT_TRUE(in) << "listed but missing";
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const auto decoded = decode_image(bytes, e.file);
    const bool damaged = e.file.starts_with("broken-") || e.file.starts_with("fuzz-");
    if (damaged && e.facts.find("decodes (") == std::string::npos && !kCutShortButShown.contains(e.file)) {
      EXPECT_FALSE(decoded) << "a damaged file decoded";
      ++checked;
      continue;
    }
    if (!decoded) {
      ADD_FAILURE() << decoded.error().text();
      continue;
    }
    const auto size = expected_size(e);
    ASSERT_TRUE(size) << "no size in the manifest";
    if (extension_is(e.file, "ico")) {
      // The manifest gives the first entry's size; the decoder takes the largest entry.
      EXPECT_GE(decoded->width, size->first);
      EXPECT_GE(decoded->height, size->second);
    } else {
      EXPECT_EQ(decoded->width, size->first);
      EXPECT_EQ(decoded->height, size->second);
    }
    EXPECT_EQ(decoded->pixels.size(), std::size_t{decoded->width} * decoded->height * 4);
    ++checked;
  }
  EXPECT_GT(checked, 40);
}

}  // namespace
}  // namespace quillory
