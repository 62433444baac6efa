#include "tests/support/real_fixtures.h"

#include <cstdlib>
#include <string_view>

namespace quillory::testing {

std::filesystem::path real_fixtures_dir() { return QUILLORY_FIXTURES_REAL; }

std::optional<std::string> real_fixtures_missing() {
  const std::filesystem::path dir = real_fixtures_dir();
  std::error_code ec;
  if (std::filesystem::is_regular_file(dir / "MANIFEST.md", ec)) return std::nullopt;
  return "the real media fixtures are absent: no " + (dir / "MANIFEST.md").string();
}

bool ci_run() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace quillory::testing
