#include "core/import/import_job.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>

#include "core/compute/compute_pools.h"
#include "core/editor/export/image_encode.h"
#include "core/hash/content_hash_file.h"
#include "core/import/import_plan.h"
#include "tests/core/assets/open_library_fixture.h"
#include "tests/core/import/import_pipeline_fixture.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace import_events;

// A JPEG of its own content: the shade makes every file's hash differ.
void write_jpeg(const fs::path& path, std::uint8_t shade) {
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{24} * 16 * 4, shade), 24, 16};
  testing::write_file(path, jpeg_encode_rgb(image, 90).value());
}

class ImportJobTest : public testing::OpenLibraryTest {
 protected:
  ImportJob job() {
    auto env = std::make_shared<ImportEnv>();
    env->decoders = std::make_shared<const DecoderList>(default_decoders());
    auto sink = std::make_shared<const ImportEventSink>([this](const ImportEvent& event) {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
      if (cancel_on_first_start_ && std::holds_alternative<FileStarted>(event)) cancel_->store(true);
      if (on_event_) on_event_(event);
    });
    return ImportJob{library_, env, cancel_, sink};
  }
  ImportStats run_items(std::vector<ImportJobItem> items, std::vector<std::optional<std::string>> albums = {}) {
    auto ran = block_on(import_items_run(job(), std::move(items), std::move(albums)));
    EXPECT_TRUE(ran && *ran);
    return ran && *ran ? **ran : ImportStats{};
  }
  Result<ImportStats, LibraryError> run_paths(std::vector<fs::path> paths) {
    auto ran = block_on(import_paths_run(job(), std::move(paths)));
    EXPECT_TRUE(ran);
    return std::move(*ran);
  }
  static ImportJobItem item(const fs::path& source, Placement placement, std::size_t group = 0) {
    ImportJobItem made;
    made.candidate.source_path = source;
    made.candidate.placement = std::move(placement);
    made.group_index = group;
    return made;
  }
  // The message kinds in order, files named by their source's file name.
  std::vector<std::string> trace() {
    std::vector<std::string> out;
    for (const ImportEvent& event : events_) {
      std::visit(
          [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            std::string text = std::is_same_v<E, Scanning>      ? "scanning"
                               : std::is_same_v<E, Started>     ? "started"
                               : std::is_same_v<E, FileStarted> ? "start"
                               : std::is_same_v<E, Finished>    ? "finished"
                                                                : "outcome";
            if constexpr (requires { e.path; }) text += " " + fs::path(e.path).filename().string();
            out.push_back(text);
          },
          event);
    }
    return out;
  }

  // Every file below `folder` but its .quillory, relative to it.
  static std::set<std::string> files_below(const fs::path& folder) {
    std::set<std::string> files;
    if (!fs::exists(folder)) return files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path().filename() == ".quillory") {
        it.disable_recursion_pending();
      } else if (!it->is_directory()) {
        files.insert(it->path().lexically_relative(folder).generic_string());
      }
    }
    return files;
  }

  // Photos and videos picked from outside the library; the first photo is small and first in
  // the plan, so that it is done while most videos are still on their way.
  std::vector<fs::path> mixed_picks() {
    write_jpeg(dir_ / "picked" / "Trip" / "a-first.jpg", 1);
    for (int i = 0; i < 6; ++i) {
      testing::make_clip(dir_ / "picked" / "Trip" / ("clip-" + std::to_string(i) + ".mp4"), "mp4",
                         {"-metadata", "title=clip " + std::to_string(i)});
      write_jpeg(dir_ / "picked" / "Trip" / ("photo-" + std::to_string(i) + ".jpg"), static_cast<std::uint8_t>(50 + i));
    }
    return {dir_ / "picked" / "Trip"};
  }

  // The share drops (`drop`) as soon as the first file is imported; the run must stop with its
  // library gone, keep what was done, and leave every file where a row says it is in `share`,
  // the folder the import opened, and nothing anywhere else.
  void drop_mid_import(const std::function<void()>& drop, const fs::path& share) {
    const auto picks = mixed_picks();
    bool dropped = false;
    on_event_ = [&](const ImportEvent& event) {
      if (!dropped && std::holds_alternative<FileImported>(event)) {
        dropped = true;
        drop();
      }
    };
    const auto ran = block_on(import_paths_run(job(), picks));
    ASSERT_TRUE(ran);
    ASSERT_TRUE(dropped);
    EXPECT_FALSE(*ran) << "the run went on with its library gone";
    if (!*ran) {
      EXPECT_EQ(ran->error().message(), "the library folder is no longer available");
    }
    EXPECT_EQ(trace().back(), "finished");
    const auto rows = texts("SELECT original_path FROM assets");
    EXPECT_GE(rows.size(), 1u) << "what was complete stays";
    EXPECT_EQ(files_below(share), std::set<std::string>(rows.begin(), rows.end()))
        << "every placed file has its row, and every row its file, in the library that was opened";
    EXPECT_EQ(count("SELECT COUNT(*) FROM assets a WHERE kind = 'video' AND NOT EXISTS "
                    "(SELECT 1 FROM thumbs t WHERE t.asset_id = a.id)"),
              0)
        << "a video is not catalogued without the thumbnail its folder could not take";
  }

  std::function<void(const ImportEvent&)> on_event_;
  CancelFlag cancel_ = cancel_flag_new();
  bool cancel_on_first_start_ = false;
  std::mutex mutex_;
  std::vector<ImportEvent> events_;
};

TEST_F(ImportJobTest, CopiesMovesAndIndexesInPlaceWithOneStartAndOneOutcomePerFile) {
  write_jpeg(dir_ / "in" / "copied.jpg", 10);
  write_jpeg(dir_ / "in" / "moved.jpg", 20);
  write_jpeg(root() / "kept" / "in-place.jpg", 30);
  testing::write_file(dir_ / "in" / "notes.txt", "plain text");
  const ImportStats stats = run_items({
      item(dir_ / "in" / "copied.jpg", placements::Copy{"2024/copied.jpg"}),
      item(dir_ / "in" / "moved.jpg", placements::Move{"2024/moved.jpg"}),
      item(root() / "kept" / "in-place.jpg", placements::InPlace{}),
      item(dir_ / "in" / "notes.txt", placements::Copy{"2024/notes.txt"}),
      item(dir_ / "in" / "missing.jpg", placements::Copy{"2024/missing.jpg"}),
  });
  ImportStats expected;
  expected.total_files = 5;
  expected.imported_photos = 3;
  expected.not_media = 1;
  expected.failed = 1;
  EXPECT_EQ(stats, expected);
  EXPECT_EQ(texts("SELECT original_path FROM assets ORDER BY original_path"),
            (std::vector<std::string>{"2024/copied.jpg", "2024/moved.jpg", "kept/in-place.jpg"}));
  EXPECT_TRUE(fs::exists(dir_ / "in" / "copied.jpg"));
  EXPECT_FALSE(fs::exists(dir_ / "in" / "moved.jpg"));
  EXPECT_FALSE(fs::exists(root() / "2024" / "notes.txt"));

  const auto seen = trace();
  ASSERT_EQ(seen.size(), 12u);
  EXPECT_EQ(seen.front(), "started");
  EXPECT_EQ(seen.back(), "finished");
  for (const char* name : {"copied.jpg", "moved.jpg", "in-place.jpg", "notes.txt", "missing.jpg"}) {
    const auto start = std::find(seen.begin(), seen.end(), std::string("start ") + name);
    const auto outcome = std::find(seen.begin(), seen.end(), std::string("outcome ") + name);
    EXPECT_LT(start, outcome) << name;
    EXPECT_NE(outcome, seen.end()) << name;
  }
}

// The files in flight when the flag rose end either imported (past their decode) or failed saying
// that the import was cancelled; no other file starts.
TEST_F(ImportJobTest, ACancelStopsStartingFilesAndTheDecodesInFlightButCountsAndFilesWhatStarted) {
  std::vector<ImportJobItem> items;
  for (int i = 0; i < 40; ++i) {
    write_jpeg(dir_ / "in" / (std::to_string(i) + ".jpg"), static_cast<std::uint8_t>(i));
    items.push_back(item(dir_ / "in" / (std::to_string(i) + ".jpg"), placements::Copy{"t/" + std::to_string(i) + ".jpg"}));
  }
  cancel_on_first_start_ = true;
  const ImportStats stats = run_items(std::move(items), {std::string("Trip")});
  EXPECT_TRUE(stats.cancelled);
  EXPECT_EQ(stats.total_files, 40u);
  EXPECT_LE(stats.imported_photos + stats.failed, import_permits()) << "only the files in flight when the flag rose go on";
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), static_cast<std::int64_t>(stats.imported_photos));
  EXPECT_EQ(count("SELECT COUNT(*) FROM album_members m JOIN albums a ON a.id = m.album_id "
                  "WHERE a.name = 'Trip' AND m.present = 1"),
            static_cast<std::int64_t>(stats.imported_photos));
}

TEST_F(ImportJobTest, PickedFoldersBecomeAlbumsAndADayFolderDatesItsFiles) {
  write_jpeg(dir_ / "picked" / "2021-03-04 Party" / "a.jpg", 1);
  write_jpeg(dir_ / "picked" / "2021-03-04 Party" / "b.jpg", 2);
  write_jpeg(dir_ / "picked" / "Rome" / "c.jpg", 3);
  auto stats = run_paths({dir_ / "picked" / "2021-03-04 Party", dir_ / "picked" / "Rome"});
  ASSERT_TRUE(stats) << stats.error().message();
  EXPECT_EQ(stats->imported_photos, 3u);
  EXPECT_EQ(texts("SELECT a.name || ' ' || COUNT(*) FROM albums a JOIN album_members m ON m.album_id = a.id "
                  "WHERE m.present = 1 GROUP BY a.id ORDER BY a.name"),
            (std::vector<std::string>{"Party 2", "Rome 1"}));
  // Noon UTC of the folder's day stands in for the missing camera time.
  EXPECT_EQ(texts("SELECT original_path || ' ' || capture_time FROM assets WHERE filename = 'a.jpg'"),
            std::vector<std::string>{"2021/2021-03-04 Party/a.jpg " + std::to_string(utc_noon_ms({2021, 3, 4}))});
  EXPECT_EQ(trace().front(), "scanning");

  // The same files again: all already catalogued, nothing copied twice.
  events_.clear();
  stats = run_paths({dir_ / "picked"});
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->skipped, 3u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 3);
}

TEST_F(ImportJobTest, AFileAlreadyWhereThePlanPutsItIsCataloguedInPlace) {
  write_jpeg(root() / "2021" / "2021-03-04 Party" / "a.jpg", 1);
  auto stats = run_paths({root() / "2021" / "2021-03-04 Party"});
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->imported_photos, 1u);
  EXPECT_EQ(texts("SELECT original_path FROM assets"), std::vector<std::string>{"2021/2021-03-04 Party/a.jpg"});
  EXPECT_EQ(std::distance(fs::directory_iterator(root() / "2021" / "2021-03-04 Party"), fs::directory_iterator()), 1);
}

TEST_F(ImportJobTest, ACopyPublishedByAnInterruptedImportIsTakenOverNotCopiedAgain) {
  write_jpeg(dir_ / "picked" / "Rome" / "c.jpg", 3);
  write_jpeg(dir_ / "picked" / "Rome" / "d.jpg", 4);
  ASSERT_TRUE(run_paths({dir_ / "picked" / "Rome"}));
  const fs::path folder = fs::path(root() / texts("SELECT original_path FROM assets ORDER BY filename")[0]).parent_path();
  // d.jpg's copy was published, then the program ended before its rows were written.
  exec("DELETE FROM assets WHERE filename = 'd.jpg'");
  auto again = run_paths({dir_ / "picked" / "Rome"});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->imported_photos, 1u);
  EXPECT_EQ(again->skipped, 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE original_path LIKE '%/d.jpg'"), 1);
}

// A destination that takes no more bytes (a full disk, a quota): the copy fails with its reason,
// nothing of it stays, and the next file goes on.
TEST_F(ImportJobTest, AWriteFailureFailsThatFileLeavingNothingOfItAndTheImportGoesOn) {
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{24} * 16 * 4, 7), 24, 16};
  // Bytes after the picture's end are ignored by decoders, so this is a picture of 2 MiB.
  testing::write_file(dir_ / "in" / "big.jpg", jpeg_encode_rgb(image, 90).value() + std::string(2 << 20, '\0'));
  write_jpeg(dir_ / "in" / "small.jpg", 8);
  // The limit holds for every file of the process: the catalogue's write-ahead log starts empty,
  // so that the import's own rows stay within it whatever the schema made before.
  exec("PRAGMA wal_checkpoint(TRUNCATE)");
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const rlimit limited{1 << 20, before.rlim_max};
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const ImportStats stats = run_items({item(dir_ / "in" / "big.jpg", placements::Copy{"d/big.jpg"}),
                                       item(dir_ / "in" / "small.jpg", placements::Copy{"d/small.jpg"})});
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_EQ(stats.failed, 1u);
  EXPECT_EQ(stats.imported_photos, 1u);
  const auto seen = trace();
  const auto at = std::find(seen.begin(), seen.end(), "outcome big.jpg") - seen.begin();
  ASSERT_LT(at, static_cast<std::ptrdiff_t>(events_.size()));
  const auto* failed = std::get_if<FileFailed>(&events_[static_cast<std::size_t>(at)]);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error, "copy failed: File too large");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(root() / "d")) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"small.jpg"});
  EXPECT_EQ(texts("SELECT original_path FROM assets"), std::vector<std::string>{"d/small.jpg"});
}

// With the address space bounded to 8 GiB beyond what the process holds (its threads reserve
// arenas as they start), a 6 GB original beside two photos: it fails alone, with a plain reason,
// and the others import (reading it whole ended the whole run in bad_alloc).
TEST_F(ImportJobTest, AnOriginalBeyondTheDecodersLimitFailsAloneUnderAMemoryBound) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write_jpeg(root() / "a.jpg", 10);
  write_jpeg(root() / "b.jpg", 20);
  testing::write_file(root() / "huge.jpg", std::string("\xFF\xD8\xFF\xE0", 4));
  fs::resize_file(root() / "huge.jpg", std::uintmax_t{6} << 30);
  const auto bounded_run = [&] {
    (void)compute_pools_read();  // the pools' threads and their arenas are reserved before the bound
    std::ifstream status("/proc/self/status");
    std::string line;
    std::uint64_t held_kib = 0;
    while (std::getline(status, line)) {
      if (line.starts_with("VmSize:")) held_kib = std::stoull(line.substr(7));
    }
    const std::uint64_t limit = (held_kib << 10) + (std::uint64_t{8} << 30);
    const rlimit bound{limit, limit};
    if (::setrlimit(RLIMIT_AS, &bound) != 0) std::_Exit(2);
    const ImportStats stats = run_items({item(root() / "huge.jpg", placements::InPlace{}),
                                         item(root() / "a.jpg", placements::InPlace{}),
                                         item(root() / "b.jpg", placements::InPlace{})});
    bool plain = false;
    for (const ImportEvent& event : events_) {
      if (const auto* failed = std::get_if<FileFailed>(&event)) {
        plain = failed->error == "the file holds 6442450944 bytes, more than the 512 MiB a picture may have to be decoded";
      }
    }
    std::_Exit(stats.imported_photos == 2 && stats.failed == 1 && plain ? 0 : 1);
  };
  EXPECT_EXIT(bounded_run(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ImportJobTest, ALibraryFolderRenamedAwayMidImportIsNotMadeAgainAtItsPath) {
  drop_mid_import([&] { fs::rename(root(), dir_ / "away"); }, dir_ / "away");
  EXPECT_FALSE(fs::exists(root())) << "the library root was made again where the library was";
}

TEST_F(ImportJobTest, AnEmptyFolderLeftAtTheLibrarysPathMidImportGetsNothing) {
  drop_mid_import(
      [&] {
        fs::rename(root(), dir_ / "away");
        fs::create_directory(root());
      },
      dir_ / "away");
  EXPECT_TRUE(fs::is_empty(root())) << "files or date folders went into a folder that is not the library";
}

// The share as it drops: the library's path is a mount point, unmounted mid-import.
TEST_F(ImportJobTest, AShareUnmountedMidImportLeavesItsMountPointEmpty) {
  fs::rename(root(), dir_ / "share");
  fs::create_directory(root());
  ASSERT_EQ(::mount((dir_ / "share").c_str(), root().c_str(), nullptr, MS_BIND, nullptr), 0)
      << "the share could not be bind-mounted: " << std::strerror(errno);
  bool mounted = true;
  drop_mid_import(
      [&] {
        ASSERT_EQ(::umount2(root().c_str(), MNT_DETACH), 0);
        mounted = false;
      },
      dir_ / "share");
  if (mounted) ::umount2(root().c_str(), MNT_DETACH);
  EXPECT_TRUE(fs::is_empty(root())) << "files or date folders went into the mount point";
}

// The thumbnail's shard cannot take the frame's thumbnail: the video is rolled back as a photo
// would be, not catalogued without it.
TEST_F(ImportJobTest, AVideoWhoseThumbnailCannotBeWrittenIsRolledBack) {
  testing::make_clip(dir_ / "in" / "clip.mp4", "mp4");
  const std::string hex = content_hash_file(dir_ / "in" / "clip.mp4").value().to_hex();
  testing::write_file(root() / ".quillory" / "thumbnails" / hex.substr(0, 2), "a file where the shard folder goes");
  const ImportStats stats = run_items({item(dir_ / "in" / "clip.mp4", placements::Copy{"v/clip.mp4"})});
  EXPECT_EQ(stats.failed, 1u);
  std::string reason;
  for (const ImportEvent& event : events_) {
    if (const auto* failed = std::get_if<FileFailed>(&event)) reason = failed->error;
  }
  EXPECT_TRUE(reason.starts_with("thumb write failed: ")) << reason;
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 0);
  EXPECT_FALSE(fs::exists(root() / "v" / "clip.mp4"));
}

TEST_F(ImportJobTest, ACancelDuringThePlanEndsWithNothingStarted) {
  write_jpeg(dir_ / "picked" / "a.jpg", 1);
  cancel_->store(true);
  auto stats = run_paths({dir_ / "picked"});
  ASSERT_TRUE(stats);
  ImportStats expected;
  expected.cancelled = true;
  EXPECT_EQ(*stats, expected);
  EXPECT_EQ(trace(), (std::vector<std::string>{"scanning", "finished"}));
}

TEST_F(ImportJobTest, TemporariesOfAnInterruptedCopyAreSweptFromTheDestination) {
  write_jpeg(dir_ / "picked" / "Rome" / "c.jpg", 3);
  auto first = run_paths({dir_ / "picked" / "Rome"});
  ASSERT_TRUE(first);
  const auto folder = fs::path(root() / texts("SELECT original_path FROM assets")[0]).parent_path();
  testing::write_file(folder / (std::string(kImportTempPrefix) + "left.part"), "half a copy");
  write_jpeg(dir_ / "picked" / "Rome" / "d.jpg", 4);
  ASSERT_TRUE(run_paths({dir_ / "picked" / "Rome"}));
  EXPECT_FALSE(fs::exists(folder / (std::string(kImportTempPrefix) + "left.part")));
}

}  // namespace
}  // namespace quillory
