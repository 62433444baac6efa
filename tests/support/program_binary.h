#pragma once
// The program for the tests that start it (the headless program, the import crash test, the
// windows under a virtual display): the build makes it before those tests. A build without it,
// or a missing file, skips such a test on a developer's machine and fails it in CI (CI=true).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/real_fixtures.h"

namespace quillory::testing {

// QUILLORY_BIN when set (another build of the program), else this build's own.
std::filesystem::path program_binary();

// Why the program cannot be started (this build has no program target, or its file is missing),
// or nothing.
std::optional<std::string> program_missing();

}  // namespace quillory::testing

#define QUILLORY_NEEDS_PROGRAM() QUILLORY_NEEDS_IN_CI(::quillory::testing::program_missing())
