// The real program killed outright at random moments of an import that copies the real corpus,
// started again and the import run again: the catalogue is whole, every file is in it once, and
// no copy in progress or half-written file is left in the library.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "core/import/placement.h"
#include "tests/app/commands/headless_program.h"
#include "tests/app/commands/page_calls.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/support/real_fixtures.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessProgram;

constexpr int kKills = 20;
constexpr int kChannel = 3;

struct Page {
  std::uint16_t port = 0;
  std::string token;
};

// Starts the program and opens the configured library as the interface does at start-up.
Page booted(HeadlessProgram& program) {
  Page page;
  EXPECT_TRUE(program.read_main_page(page.port, page.token));
  testing::PageCalls calls(page.port, page.token);
  calls.ok("boot_watch", R"({"onEvent":{"channel":1}})"_json);
  calls.ok("boot_report", R"({"step":"starting","report":{"kind":"done"}})"_json);
  return page;
}

Json import_call(const fs::path& corpus, int id) {
  return Json{{"id", id},
              {"cmd", "import_paths"},
              {"args", {{"paths", {corpus.native()}}, {"importerOffsetMinutes", 0}, {"onEvent", {{"channel", kChannel}}}}}};
}

TEST(ImportCrash, KilledImportsLeaveAWholeCatalogueAndTheNextImportCompletesThem) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  QUILLORY_NEEDS_PROGRAM();
  testing::TestComputer computer;
  const fs::path corpus = testing::real_fixtures_dir();
  {
    HeadlessProgram program;
    const Page page = booted(program);
    testing::PageCalls calls(page.port, page.token);
    ASSERT_EQ(calls.ok("library_create", R"({"path":null})"_json)["kind"], "ready");
  }

  std::random_device seed_source;
  const unsigned seed = seed_source();
  std::cout << "kill moments from seed " << seed << "\n";
  std::mt19937 random(seed);
  // Each file sends two messages; a kill comes after any of them.
  std::uniform_int_distribution<int> messages_before_kill(1, 200);
  for (int kill = 0; kill < kKills; ++kill) {
    HeadlessProgram program;
    const Page page = booted(program);
    {
      testing::PageCalls calls(page.port, page.token);
      ASSERT_EQ(calls.ok("library_status")["kind"], "ready");
    }
    testing::WsClient socket(page.port, page.token, testing::page_origin(page.port));
    socket.send(json_write_compact(import_call(corpus, 1)));
    const int wanted = messages_before_kill(random);
    int seen = 0;
    bool answered = false;
    socket.read_until([&](const Json& frame) {
      if (frame.contains("channel") && frame.contains("message")) ++seen;
      answered = frame.value("id", 0) == 1;
      return answered || seen >= wanted;
    });
    program.end(SIGKILL);
  }

  HeadlessProgram program;
  const Page page = booted(program);
  testing::PageCalls calls(page.port, page.token);
  const Json status = calls.ok("library_status");
  ASSERT_EQ(status["kind"], "ready");
  const fs::path root = status["root"].get<std::string>();
  const Json stats = calls.ok("import_paths", import_call(corpus, 0)["args"]);
  EXPECT_EQ(stats["cancelled"], false);
  EXPECT_EQ(stats["imported_photos"].get<std::uint64_t>() + stats["imported_videos"].get<std::uint64_t>() +
                stats["skipped"].get<std::uint64_t>() + stats["failed"].get<std::uint64_t>() +
                stats["not_media"].get<std::uint64_t>(),
            stats["total_files"].get<std::uint64_t>());
  const std::uint64_t catalogued = stats["imported_photos"].get<std::uint64_t>() +
                                   stats["imported_videos"].get<std::uint64_t>() + stats["skipped"].get<std::uint64_t>();
  EXPECT_EQ(calls.ok("library_stats")["asset_count"], catalogued);
  EXPECT_EQ(calls.ok("library_maintenance_run")["integrity_ok"], true);

  // One file in the library per catalogued asset: no second copy, no temporary, no fragment.
  std::uint64_t originals = 0;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && name == ".quillory") {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    EXPECT_FALSE(name.starts_with(kImportTempPrefix)) << it->path();
    ++originals;
  }
  EXPECT_EQ(originals, catalogued);
}

}  // namespace
}  // namespace quillory
