// The command line: the options of a run, help and version, and an unknown argument that starts
// nothing, read alone and by running the program.
#include "app/program_arguments.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/version.h"
#include "tests/support/program_binary.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

std::variant<RunOptions, ProgramExit> read(std::initializer_list<const char*> given) {
  std::vector<const char*> arguments{"quillory"};
  arguments.insert(arguments.end(), given.begin(), given.end());
  return program_arguments_read(static_cast<int>(arguments.size()), arguments.data());
}

TEST(ProgramArguments, RunOptionsHelpVersionAndUnknownArguments) {
  const auto run = std::get<RunOptions>(read({"--print-window-events", "--headless"}));
  EXPECT_TRUE(run.headless);
  EXPECT_TRUE(run.print_window_events);
  EXPECT_FALSE(std::get<RunOptions>(read({})).headless);

  const std::string version = "quillory " + std::string(kAppVersion) + "\n";
  struct Case {
    std::variant<RunOptions, ProgramExit> outcome;
    int code;
    const char* begins;
  };
  const Case cases[] = {
      {read({"--help"}), 0, "Usage: quillory [--headless] [--print-window-events]\n"},
      {read({"--headless", "--help"}), 0, "Usage: quillory"},
      {read({"--version"}), 0, version.c_str()},
      {read({"--headless", "-h"}), 2, "quillory: unknown argument -h\n"},
      // What comes first decides: help is not read past a mistake.
      {read({"--nope", "--help"}), 2, "quillory: unknown argument --nope\n"},
      {read({"library"}), 2, "quillory: unknown argument library\n"},
  };
  for (const Case& one : cases) {
    ASSERT_TRUE(std::holds_alternative<ProgramExit>(one.outcome)) << one.begins;
    const ProgramExit& ended = std::get<ProgramExit>(one.outcome);
    EXPECT_EQ(ended.code, one.code) << one.begins;
    EXPECT_EQ(ended.text.rfind(one.begins, 0), 0u) << ended.text;
  }
}

struct ProgramRun {
  int code = -1;
  std::string out;
  std::string err;
};

// The program run with `argument` on a home folder, its output gathered in `outputs`.
ProgramRun run_program(const testing::TempDir& home, const testing::TempDir& outputs, const std::string& argument) {
  const fs::path out = outputs / "out.txt";
  const fs::path err = outputs / "err.txt";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home.path().native() + "' XDG_CONFIG_HOME='" +
                              (home / "config").native() + "' XDG_DATA_HOME='" + (home / "data").native() +
                              "' XDG_CACHE_HOME='" + (home / "cache").native() + "' timeout 20 '" +
                              testing::program_binary().native() + "' " + argument + " >'" + out.native() + "' 2>'" +
                              err.native() + "'";
  const int status = std::system(command.c_str());
  ProgramRun run;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream out_text, err_text;
  out_text << std::ifstream(out).rdbuf();
  err_text << std::ifstream(err).rdbuf();
  run.out = out_text.str();
  run.err = err_text.str();
  return run;
}

TEST(ProgramArguments, TheProgramPrintsHelpAndEndsOnAMistakeWithoutTouchingTheHomeFolder) {
  QUILLORY_NEEDS_PROGRAM();
  testing::TempDir home;
  testing::TempDir outputs;
  const ProgramRun help = run_program(home, outputs, "--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("Usage: quillory", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  const ProgramRun version = run_program(home, outputs, "--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "quillory " + std::string(kAppVersion) + "\n");
  const ProgramRun mistake = run_program(home, outputs, "--hepl");
  EXPECT_EQ(mistake.code, 2);
  EXPECT_EQ(mistake.out, "") << "no page addresses: nothing started";
  EXPECT_EQ(mistake.err, "quillory: unknown argument --hepl\nTry 'quillory --help'.\n");
  EXPECT_TRUE(fs::is_empty(home.path())) << "the runs made files in the home folder";
}

}  // namespace
}  // namespace quillory
