// The sync scan and the folder watch as the pages call them, over the page's WebSocket, on a
// library folder that another program copies files into.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/editor/export/image_encode.h"
#include "core/jobs/library_job.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/library_install/library_fixture.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void write_jpeg(const fs::path& path, std::uint8_t shade) {
  fs::create_directories(path.parent_path());
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{24} * 16 * 4, shade), 24, 16};
  std::ofstream(path, std::ios::binary) << jpeg_encode_rgb(image, 90).value();
}

constexpr int kChannel = 5;
const Json kScanArgs = Json{{"importerOffsetMinutes", 0}, {"onEvent", {{"channel", kChannel}}}};

std::vector<Json> progress_sent(testing::WireProgram& program) {
  std::vector<Json> out;
  for (const Json& frame : program.messages()) {
    if (frame["channel"] == kChannel && frame.contains("message")) out.push_back(frame["message"]);
  }
  return out;
}

std::size_t asset_count(testing::WireProgram& program) { return program.ok("library_assets_page")["rows"].size(); }

TEST(SyncScanCommands, AScanIndexesWhatWasCopiedInAndRefusesToRunBesideAnotherLibraryJob) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  EXPECT_EQ(program.error("library_sync_scan", kScanArgs), "no library is currently open");
  const fs::path library = computer.dir / "library";
  ASSERT_EQ(program.ok("library_create", Json{{"path", library.native()}})["kind"], "ready");
  write_jpeg(library / "2024" / "a.jpg", 10);

  const Json report = program.ok("library_sync_scan", kScanArgs);
  EXPECT_EQ(report["new_indexed"], 1) << report;
  const std::vector<Json> sent = progress_sent(program);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front()["type"], "scanning");
  EXPECT_EQ(sent.back()["type"], "finished");
  EXPECT_EQ(asset_count(program), 1u);

  std::optional<LibraryJobHold> other_job = program.state->library_job().try_take();
  ASSERT_TRUE(other_job);
  program.messages().clear();
  EXPECT_EQ(program.error("library_sync_scan", kScanArgs), "another library job is already running");
  EXPECT_TRUE(progress_sent(program).empty());
}

TEST(SyncScanCommands, TheWatchIndexesCopiesAndEndsWhenAnotherLibraryIsOpened) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  EXPECT_EQ(program.error("library_watch", kScanArgs), "no library is currently open");
  const fs::path library = computer.dir / "library";
  ASSERT_EQ(program.ok("library_create", Json{{"path", library.native()}})["kind"], "ready");
  testing::PageCalls watch_page(program.fixture->port(), program.fixture->main_token());
  const int watch = watch_page.start("library_watch", kScanArgs);

  // The watcher comes up inside the command: copy files in until one is indexed.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  std::uint8_t shade = 0;
  while (asset_count(program) == 0 && std::chrono::steady_clock::now() < deadline) {
    ++shade;
    write_jpeg(library / "2025" / ("copy" + std::to_string(shade) + ".jpg"), shade);
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_GT(asset_count(program), 0u);

  ASSERT_EQ(program.ok("library_create", Json{{"path", (computer.dir / "other").native()}})["kind"], "ready");
  write_jpeg(library / "late.jpg", 200);  // the watch notices the switch at its next batch
  const Json ended = watch_page.answer(watch);
  EXPECT_EQ(ended, (Json{{"id", watch}, {"ok", nullptr}}));
}

}  // namespace
}  // namespace quillory
