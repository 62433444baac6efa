// The sync scan and the folder watch as the pages call them, over the page's WebSocket, on a
// library folder that another program copies files into.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/albums/album_lifecycle.h"
#include "core/jobs/library_job.h"
#include "core/library/library_paths.h"
#include "core/library/share_temporaries.h"
#include "core/sync/exchange/exchange.h"
#include "core/sync/exchange/outbox_writer.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/library_watch_calls.h"
#include "core/compute/task.h"
#include "core/housekeeping/open_sequence.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/support/read_only_mount.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::kScanArgs;
using testing::kScanChannel;
using testing::write_jpeg;

// Picks the messages of the scan channel out of all frames received so far. Nothing is removed, so
// a test that wants only one scan's progress has to clear messages() before it.
std::vector<Json> progress_sent(testing::WireProgram& program) {
  std::vector<Json> out;
  for (const Json& frame : program.messages()) {
    if (frame["channel"] == kScanChannel && frame.contains("message")) out.push_back(frame["message"]);
  }
  return out;
}

// Counts the rows of a single page answer, which is enough here to tell an empty library from one
// with a few photos.
std::size_t asset_count(testing::WireProgram& program) { return program.ok("library_assets_page")["rows"].size(); }

TEST(SyncScanCommands, AScanIndexesWhatWasCopiedInAndRefusesToRunBesideAnotherLibraryJob) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  EXPECT_EQ(program.error("library_sync_scan", kScanArgs), "no library is currently open");
  const fs::path library = computer.dir / "library";
  ASSERT_EQ(program.ok("library_create", Json{{"path", library.native()}})["kind"], "ready");
  // Written straight into the folder after the library was created, as another program would do
  // it, so only the scan can make it known.
  write_jpeg(library / "2024" / "a.jpg", 10);

  const Json report = program.ok("library_sync_scan", kScanArgs);
  EXPECT_EQ(report["new_indexed"], 1) << report;
  const std::vector<Json> sent = progress_sent(program);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front()["type"], "scanning");
  EXPECT_EQ(sent.back()["type"], "finished");
  EXPECT_EQ(asset_count(program), 1u);

  // The hold lives to the end of the test, so the library's job slot is still taken when the next
  // scan asks for it.
  std::optional<LibraryJobHold> other_job = program.state->library_job().try_take();
  ASSERT_TRUE(other_job);
  // The messages of the first scan must go, or the check for silence below would find them. A
  // refused scan sends no progress at all, not even a first message.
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
  // The watch does not answer until it ends, so it gets a connection of its own. start returns the
  // call's id at once, and program stays free for the other commands.
  testing::PageCalls watch_page(program.fixture->port(), program.fixture->main_token());
  const int watch = watch_page.start("library_watch", kScanArgs);

  // The watcher comes up inside the command: copy files in until one is indexed.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  int shade = 0;
  // A file copied before the watcher is up may go unnoticed, so one copy would not do. Each turn
  // writes a new name with a new shade, and the deadline ends the loop if none is ever indexed.
  while (asset_count(program) == 0 && std::chrono::steady_clock::now() < deadline) {
    ++shade;
    write_jpeg(library / "2025" / ("copy" + std::to_string(shade) + ".jpg"), shade);
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_GT(asset_count(program), 0u);

  // Creating a second library makes it the current one, which is what must end the watch on the
  // first.
  ASSERT_EQ(program.ok("library_create", Json{{"path", (computer.dir / "other").native()}})["kind"], "ready");
  write_jpeg(library / "late.jpg", 200);  // the watch notices the switch at its next batch
  const Json ended = watch_page.answer(watch);
  // Being replaced by another library is a normal end: the watch answers ok with null, not an
  // error.
  EXPECT_EQ(ended, (Json{{"id", watch}, {"ok", nullptr}}));
}

TEST(SyncScanCommands, ACancelDuringAScanEndsItEarlyWhileACancelBeforeItHasNoEffect) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  const fs::path library = computer.dir / "library";
  ASSERT_EQ(program.ok("library_create", Json{{"path", library.native()}})["kind"], "ready");
  // Enough files that the cancel, sent after the first progress message, arrives while many are
  // still waiting.
  constexpr int kFiles = 200;
  for (int i = 0; i < kFiles; ++i) write_jpeg(library / "card" / ("p" + std::to_string(i) + ".jpg"), i);

  // No scan is running yet. This cancel must not be remembered and stop the scan that starts next.
  program.ok("job_cancel", Json{{"kind", "sync"}});
  testing::PageCalls scan_page(program.fixture->port(), program.fixture->main_token());
  const int scan = scan_page.start("library_sync_scan", kScanArgs);
  // A progress message shows that the early cancel had no effect and that the scan is in the
  // middle of its work, so the next cancel has something to stop.
  ASSERT_TRUE(scan_page.wait_message(scan, [](const Json& message) { return message["type"] == "progress"; }))
      << "the cancel given before the scan stopped it";
  program.ok("job_cancel", Json{{"kind", "sync"}});
  const Json answer = scan_page.answer(scan);
  ASSERT_TRUE(answer.contains("ok")) << answer;
  const Json& report = answer["ok"];
  // A cancelled scan still answers ok with its report; the flag tells it from a complete one.
  EXPECT_EQ(report["cancelled"], true);
  const int indexed = report["new_indexed"].get<int>();
  EXPECT_GT(indexed, 0);
  EXPECT_LT(indexed, kFiles);
  // What the report counts is what the catalogue holds: files indexed before the cancel are kept.
  EXPECT_EQ(testing::catalogue_rows(*program.state, "SELECT COUNT(*) FROM assets"),
            std::vector<std::string>{std::to_string(indexed)});

  const Json rest = program.ok("library_sync_scan", kScanArgs);
  EXPECT_EQ(rest["cancelled"], false);
  // If the first scan stopped after 37 files, this one reports 163 new ones, so none is lost or
  // counted twice.
  EXPECT_EQ(rest["new_indexed"].get<int>() + indexed, kFiles) << "the next scan takes up the rest";
}

// Another computer's albums reach a catalogue that takes no more (its disk is full): the scan
// answers that, the status keeps saying it, and a later scan applies what was left.
TEST(SyncScanCommands, APullThatFailsIsTheScansAnswerAndTheStatusSaysSoUntilOneSucceeds) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  const fs::path library = computer.dir / "library";
  ASSERT_EQ(program.ok("library_create", Json{{"path", library.native()}})["kind"], "ready");
  {
    // The second computer has its own data folder but opens the same library folder, and uses the
    // first computer's volume probe.
    auto context = device_context_new(computer.dir / "other-computer", "other-computer");
    ASSERT_TRUE(context);
    context->volume_probe = computer.context->volume_probe;
    auto other = block_on(library_open(library, std::move(*context))).value();
    ASSERT_TRUE(other) << other.error().message();
    ASSERT_TRUE(album_create(**other, "Trip", std::nullopt, 1));
    // The album becomes visible to other computers only through the flushed outbox. The block then
    // ends, so the other library is closed before this computer scans.
    ASSERT_TRUE(writer_flush_outbox(library_sync_site(**other)));
  }
  // The trigger aborts each insert into albums with the text of a full disk, so applying the
  // pulled album fails without the disk having to fill up.
  testing::catalogue_rows(*program.state,
                          "CREATE TRIGGER full BEFORE INSERT ON albums BEGIN SELECT RAISE(ABORT, 'database or disk "
                          "is full'); END");

  EXPECT_EQ(program.error("library_sync_scan", kScanArgs),
            "other computers' changes could not be applied (database error: database or disk is full); the next "
            "sync applies them");
  // The status keeps only the inner reason, without the sentence the scan's answer wraps around
  // it.
  EXPECT_EQ(program.ok("library_sync_status")["pull_error"], "database error: database or disk is full");

  testing::catalogue_rows(*program.state, "DROP TRIGGER full");
  program.ok("library_sync_scan", kScanArgs);
  EXPECT_EQ(program.ok("library_sync_status")["pull_error"], nullptr);
  // The album arrives on the second attempt, so the failed pull did not mark the change as
  // applied.
  EXPECT_EQ(testing::catalogue_rows(*program.state, "SELECT name FROM albums"), std::vector<std::string>{"Trip"});
}

// On a share mounted read-only no thumbnail can be stored: the scan's answer names each file it
// could not index with the reason, the sync status says so until a scan runs through.
TEST(SyncScanCommands, FilesAScanCannotIndexAreNamedWithTheirReasonInTheAnswerAndTheStatus) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  const fs::path library = computer.dir / "library";
  ASSERT_EQ(program.ok("library_create", Json{{"path", library.native()}})["kind"], "ready");
  write_jpeg(library / "2024" / "a.jpg", 10);
  write_jpeg(library / "2024" / "b.jpg", 20);
  {
    // The mount lasts for this block only. The files were written before it, and the scan after
    // the block finds the folder writable again.
    testing::ReadOnlyMount read_only(library);
    ASSERT_TRUE(read_only.mounted()) << "the test needs to mount the folder read-only (it runs as root)";
    const Json report = program.ok("library_sync_scan", kScanArgs);
    EXPECT_EQ(report["failed"], 2) << report;
    ASSERT_EQ(report["failures"].size(), 2u) << report;
    EXPECT_EQ(report["failures"][0]["path"], "2024/a.jpg");
    // The system's own text for a write to a read-only file system must survive into the reason,
    // so only that part is looked for.
    EXPECT_NE(report["failures"][0]["reason"].get<std::string>().find("Read-only file system"), std::string::npos)
        << report;
    // Failing on single files does not stop the scan: it tried both and gives no reason for
    // stopping.
    EXPECT_EQ(report["stop_reason"], nullptr);
    const Json status = program.ok("library_sync_status");
    ASSERT_TRUE(status["scan_error"].is_string()) << status;
    // The status is shorter than the report: the number of files, then the first of them with its
    // reason.
    EXPECT_TRUE(status["scan_error"].get<std::string>().starts_with("2 files could not be indexed (2024/a.jpg: "))
        << status;
  }
  const Json report = program.ok("library_sync_scan", kScanArgs);
  // Files that failed are not remembered as done, so the next scan indexes both and clears the
  // error from the status.
  EXPECT_EQ(report["new_indexed"], 2) << report;
  EXPECT_EQ(report["failures"], Json::array());
  EXPECT_EQ(program.ok("library_sync_status")["scan_error"], nullptr);
}

// The scan's walk takes this computer's own temporary files it left beside the originals (a
// save the share failed) once they are old, and another computer's not.
TEST(SyncScanCommands, TheScanSweepsThisComputersOldTemporariesBesideTheOriginals) {
  const auto long_ago = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - std::chrono::hours(2));
  // utimensat takes the access time first and the modification time second; both are set two hours
  // back.
  const timespec times[2] = {{long_ago, 0}, {long_ago, 0}};
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  const fs::path library = computer.dir / "library";
  ASSERT_EQ(program.ok("library_create", Json{{"path", library.native()}})["kind"], "ready");
  // Made by the library's own function, so the name carries this computer's mark. The other name
  // has the same form with random ids, which makes it a stranger's.
  const std::string ours = share_temporary_name(".save-copy-a_edited_1.jpg");
  const std::string theirs = ".save-copy-a_edited_2.jpg.tmp-" + Uuid::new_v4().to_string() + "-" + Uuid::new_v4().to_string();
  write_jpeg(library / "2024" / "a.jpg", 10);
  for (const std::string& name : {ours, theirs}) {
    write_jpeg(library / "2024" / name, 20);
    // The time is set after writing, because the write itself would make the file new again.
    ASSERT_EQ(::utimensat(AT_FDCWD, (library / "2024" / name).c_str(), times, 0), 0);
  }
  // Only a.jpg counts as new. The two temporaries hold proper JPEG data too, yet neither is
  // indexed as a photo.
  EXPECT_EQ(program.ok("library_sync_scan", kScanArgs)["new_indexed"], 1);
  EXPECT_FALSE(fs::exists(library / "2024" / ours));
  EXPECT_TRUE(fs::exists(library / "2024" / theirs));
}

TEST(SyncScanCommands, AWatchWhoseFolderStopsAnsweringEndsWithThatAndSendsNothingForIt) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  const fs::path library = computer.dir / "library";
  ASSERT_EQ(program.ok("library_create", Json{{"path", library.native()}})["kind"], "ready");
  testing::PageCalls watch_page(program.fixture->port(), program.fixture->main_token());
  const int watch = watch_page.start("library_watch", kScanArgs);
  int seed = 0;
  // Writes another picture on each attempt until one is indexed, which shows that the watch is
  // running before the folder is changed under it.
  ASSERT_TRUE(testing::eventually([&] {
    ++seed;
    write_jpeg(library / "2025" / ("copy" + std::to_string(seed) + ".jpg"), seed);
    std::this_thread::sleep_for(300ms);
    return asset_count(program) > 0;
  }));

  // The folder no longer holds this library (a share that went away leaves an empty mount).
  fs::rename(dot_dir(library) / "library.json", computer.dir / "library.json");
  // This copy gives the watch a change to react to, and it then finds that library.json is gone.
  write_jpeg(library / "late" / "x.jpg", 500);
  const Json ended = watch_page.answer(watch);
  // Unlike a switch to another library, this ends the watch with an error that names the folder.
  EXPECT_EQ(ended, (Json{{"id", watch}, {"error", "the library folder " + library.string() + " isn't reachable"}}));
  const std::vector<std::string> sent = testing::progress_types(watch_page.messages);
  // A reconcile that began and then failed would leave a scanning message without its finished
  // one. Equal counts show that the page is not left waiting on a scan that never ends.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "scanning"), std::count(sent.begin(), sent.end(), "finished"))
      << "the failed folder reconcile sent nothing";
}

}  // namespace
}  // namespace quillory
