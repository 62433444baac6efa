#include "tests/support/real_fixtures.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string_view>

namespace quillory::testing {

std::filesystem::path real_fixtures_dir() { return QUILLORY_FIXTURES_REAL; }

std::optional<std::string> real_fixtures_missing() {
  const std::filesystem::path dir = real_fixtures_dir();
  std::error_code ec;
  if (std::filesystem::is_regular_file(dir / "MANIFEST.md", ec)) return std::nullopt;
  return "the real media fixtures are absent: no " + (dir / "MANIFEST.md").string();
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

bool ci_run() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace quillory::testing
