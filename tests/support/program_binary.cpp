#include "tests/support/program_binary.h"

#include <cstdlib>

namespace quillory::testing {

std::filesystem::path program_binary() {
  const char* named = std::getenv("QUILLORY_BIN");
  return named != nullptr && *named != '\0' ? std::filesystem::path(named) : std::filesystem::path(QUILLORY_PROGRAM);
}

std::optional<std::string> program_missing() {
  const std::filesystem::path program = program_binary();
  // A file left by an earlier build does not stand in for a target this build lacks.
  if (std::getenv("QUILLORY_BIN") == nullptr && !QUILLORY_PROGRAM_TARGET) {
    return "this build has no program target (app/main.cpp), so the tests that start the program cannot run";
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(program, error)) return "the program is not built: " + program.string();
  return std::nullopt;
}

}  // namespace quillory::testing
