#include "tests/support/real_fixtures.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string_view>

namespace quillory::testing {

std::filesystem::path real_fixtures_dir() { return QUILLORY_FIXTURES_REAL; }

std::filesystem::path corpora_fixtures_dir() { return QUILLORY_FIXTURES_CORPORA; }

namespace {

std::optional<std::string> manifest_missing(const std::filesystem::path& dir, const char* what) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(dir / "MANIFEST.md", ec)) return std::nullopt;
  return std::string(what) + " are absent: no " + (dir / "MANIFEST.md").string();
}

}  // namespace

std::optional<std::string> real_fixtures_missing() {
  return manifest_missing(real_fixtures_dir(), "the real media fixtures");
}

std::optional<std::string> corpora_fixtures_missing() {
  return manifest_missing(corpora_fixtures_dir(), "the other projects' test files");
}

std::vector<ManifestRow> real_manifest_rows() {
  std::ifstream in(real_fixtures_dir() / "MANIFEST.md");
  std::vector<ManifestRow> rows;
  const std::regex row(R"(^\| `([^`]+)` \|.*\| ([^|]*) \|\s*$)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, row)) rows.push_back({m[1], m[2]});
  }
  return rows;
}

std::vector<std::uint8_t> fixture_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool ci_run() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace quillory::testing
