#pragma once
// The real media files beside the clone (../shared/fixtures/real, see its MANIFEST.md). On a
// developer's machine without them the tests that read them are skipped, saying so in the log;
// a CI run (CI=true) always has them, so there their absence fails the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillory::testing {

// The folder of the real fixtures, as the build names it.
std::filesystem::path real_fixtures_dir();

// Why the real fixtures cannot be read (the folder or its manifest is missing), or nothing.
std::optional<std::string> real_fixtures_missing();

// One file's row of the manifest's tables: its name and its last column, what the file shows.
struct ManifestRow {
  std::string file;
  std::string description;
};

// The file rows of the manifest, in its order.
std::vector<ManifestRow> real_manifest_rows();

// Other projects' test files that this program once decoded wrongly (../shared/fixtures/corpora,
// see its MANIFEST.md), and why they cannot be read, or nothing.
std::filesystem::path corpora_fixtures_dir();
std::optional<std::string> corpora_fixtures_missing();

// A fixture file's bytes (empty when it cannot be read).
std::vector<std::uint8_t> fixture_bytes(const std::filesystem::path& path);

// Whether this run is a CI run, which must have every fixture.
bool ci_run();

}  // namespace quillory::testing

// Skips the test (fails it in CI) when `missing`, an optional reason, holds one.
#define QUILLORY_NEEDS_IN_CI(missing)                                                               \
  do {                                                                                              \
    if (const std::optional<std::string> quillory_missing_ = (missing)) {                           \
      if (::quillory::testing::ci_run()) GTEST_FAIL() << *quillory_missing_ << " (a CI run must have it)"; \
      GTEST_SKIP() << *quillory_missing_;                                                           \
    }                                                                                               \
  } while (false)

// Skips the test (fails it in CI) when the real fixtures are absent.
#define QUILLORY_NEEDS_REAL_FIXTURES() QUILLORY_NEEDS_IN_CI(::quillory::testing::real_fixtures_missing())
#define QUILLORY_NEEDS_CORPORA_FIXTURES() QUILLORY_NEEDS_IN_CI(::quillory::testing::corpora_fixtures_missing())
