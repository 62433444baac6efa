#include "core/import/import_pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "core/compute/runtime.h"
#include "core/library/library_paths.h"
#include "platform/files.h"
#include "tests/support/bmp_file.h"
#include "tests/core/import/import_pipeline_fixture.h"
#include "tests/support/fifo_trap.h"
#include "tests/support/dng_writer.h"
#include "tests/support/real_fixtures.h"
#include "tests/support/rewrite_while_read.h"
#include "tests/support/scoped_env.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

using ImportPipeline = testing::ImportPipelineTest;

TEST_F(ImportPipeline, ARealPhotoIsCataloguedOnceWithItsFacts) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const fs::path photo = testing::real_fixtures_dir() / "IMG_4120.JPG";
  const auto first = run(photo, "2019/2019-06/IMG_4120.JPG");
  const auto* imported = std::get_if<import_events::FileImported>(&first);
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->asset_kind, "photo");
  EXPECT_EQ(texts("SELECT width || 'x' || height || ' ' || capture_time || ' ' || round(latitude, 3) || ' ' || "
                  "mime_type || ' ' || original_path FROM assets"),
            std::vector<std::string>{"500x375 1560085052000 50.048 image/jpeg 2019/2019-06/IMG_4120.JPG"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM thumbs"), 1);
  EXPECT_TRUE(fs::exists(root() / "2019" / "2019-06" / "IMG_4120.JPG"));
  const auto second = run(photo, "2019/2019-06/IMG_4120 (2).JPG");
  const auto* skipped = std::get_if<import_events::FileSkipped>(&second);
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->existing_asset_id, imported->asset_id);
  EXPECT_FALSE(fs::exists(root() / "2019" / "2019-06" / "IMG_4120 (2).JPG"));
}

TEST_F(ImportPipeline, ACorruptPhotoFailsAndItsCopyIsRemoved) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const auto event = run(testing::real_fixtures_dir() / "fuzz-png.png", "x/broken.png");
  const auto* failed = std::get_if<import_events::FileFailed>(&event);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->error.starts_with("decode failed: ")) << failed->error;
  EXPECT_FALSE(failed->error.starts_with("decode failed: decode failed: ")) << "one prefix per failure";
  EXPECT_FALSE(fs::exists(root() / "x" / "broken.png"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 0);
}

// A cancel that comes before the picture's decode has begun on its thread: the decode never
// begins, the file fails saying so and its copy is removed.
TEST_F(ImportPipeline, ACancelledRunDecodesNoMorePictures) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  auto env = std::make_shared<ImportEnv>();
  env->decoders = std::make_shared<const DecoderList>(default_decoders());
  env->cancel = std::make_shared<std::atomic<bool>>(true);
  ImportCandidate candidate;
  candidate.placement = placements::Copy{"x/IMG_4120.JPG"};
  candidate.source_path = testing::real_fixtures_dir() / "IMG_4120.JPG";
  const auto done = block_on(import_pipeline_run(candidate, library_, env));
  ASSERT_TRUE(done && *done);
  const auto* failed = std::get_if<import_events::FileFailed>(&**done);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error, kImportCancelledText);
  EXPECT_FALSE(fs::exists(root() / "x" / "IMG_4120.JPG"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 0);
}

// A RAW whose image data is missing is never catalogued as a black picture: with an embedded
// preview it shows that, marked for the information panel; without one it is refused.
TEST_F(ImportPipeline, ARawWithoutImageDataShowsItsPreviewMarkedOrIsRefused) {
  testing::ScopedEnv bridge;
  bridge.set("QUILLORY_RAWLINK_PATH", std::string(QUILLORY_BUILD_DIR) + "/libquillory_rawlink.so");
  const auto write = [&](const char* name, const testing::DngSpec& spec) {
    const auto bytes = testing::write_dng(spec);
    const fs::path path = root().parent_path() / name;
    testing::write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return path;
  };
  const auto with_preview = run(write("a.dng", {.preview = testing::DngPreview::Jpeg, .stripped = true}), "a.dng");
  const auto* imported = std::get_if<import_events::FileImported>(&with_preview);
  ASSERT_TRUE(imported);
  EXPECT_EQ(texts("SELECT width || 'x' || height || ' ' || raw_data_damaged FROM assets"),
            std::vector<std::string>{"48x32 1"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM thumbs"), 1);

  const auto without = run(write("b.dng", {.stripped = true}), "b.dng");
  const auto* failed = std::get_if<import_events::FileFailed>(&without);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error, "decode failed: the RAW file holds no image data");
  EXPECT_FALSE(fs::exists(root() / "b.dng"));

  ASSERT_TRUE(std::holds_alternative<import_events::FileImported>(run(write("c.dng", {}), "c.dng")));
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE raw_data_damaged = 0"), 1) << "a sound RAW is not marked";
}

TEST_F(ImportPipeline, AVideoIsCataloguedWithItsMovieFactsAndFrameThumbnail) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const fs::path video = testing::real_fixtures_dir() / "mov-ipad-live-hevc-gps.mov";
  const auto event = run(video, "2023/2023-09/clip.mov");
  const auto* imported = std::get_if<import_events::FileImported>(&event);
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->asset_kind, "video");
  EXPECT_EQ(texts("SELECT kind || ' ' || width || 'x' || height || ' ' || size_bytes || ' ' || mime_type || ' ' || "
                  "(duration_ms BETWEEN 1000 AND 1500) FROM assets"),
            std::vector<std::string>{"video 720x1280 710953 video/quicktime 1"})
      << "the movie is stored 1280x720 and turned a quarter for display";
  EXPECT_EQ(count("SELECT COUNT(*) FROM thumbs WHERE width = 288 AND height = 512"), 1);
}

// The failure names the file the user imported (not its copy in the library, which the failure
// removes again) beside a reason that does not repeat it: the import report shows both.
TEST_F(ImportPipeline, AVideoNameOverBytesWithNeitherMovieHeaderNorFrameFails) {
  testing::write_file(dir_ / "clip.mp4", std::string(4096, 'x'));
  const auto event = run(dir_ / "clip.mp4", "x/clip.mp4");
  const auto* failed = std::get_if<import_events::FileFailed>(&event);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->path, (dir_ / "clip.mp4").string());
  EXPECT_EQ(failed->error, "decode failed: ffmpeg could not decode a first frame: Invalid data found when processing input");
  EXPECT_FALSE(fs::exists(root() / "x" / "clip.mp4"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 0);
}

// A playlist under a video's name would have ffmpeg read the files it lists, from anywhere: it
// is a file that fails to decode, nothing it names is opened (the FIFO would hold ffmpeg), and
// no thumbnail is made.
TEST_F(ImportPipeline, APlaylistNamedAsAVideoFailsWithoutOpeningWhatItLists) {
  testing::make_fifo(dir_ / "private.ts");
  testing::write_file(dir_ / "holiday.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3.0,\n" +
                                                (dir_ / "private.ts").string() + "\n#EXT-X-ENDLIST\n");
  ImportEvent event;
  ASSERT_TRUE(testing::returns_without_waiting_on(dir_ / "private.ts", [&] { event = run(dir_ / "holiday.mp4", "x/holiday.mp4"); }));
  const auto* failed = std::get_if<import_events::FileFailed>(&event);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error,
            "decode failed: ffmpeg could not decode a first frame: the file is not a video container this program reads "
            "(ffmpeg reads it as hls)");
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 0);
  EXPECT_FALSE(fs::exists(thumbnails_dir(root())));
}

TEST_F(ImportPipeline, AHeicPhotoSavedUnderAJpegNameImportsAsHeic) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  fs::copy_file(testing::real_fixtures_dir() / "heif-single-nonapple.heic", dir_ / "IMG_0001.JPG");
  const auto event = run(dir_ / "IMG_0001.JPG", "x/IMG_0001.JPG");
  ASSERT_TRUE(std::holds_alternative<import_events::FileImported>(event))
      << (std::holds_alternative<import_events::FileFailed>(event) ? std::get<import_events::FileFailed>(event).error : "");
  EXPECT_EQ(texts("SELECT mime_type FROM assets"), std::vector<std::string>{"image/heic"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM thumbs"), 1);
}

using testing::make_clip;

TEST_F(ImportPipeline, AMatroskaVideoIsDatedByItsContainersCreationTime) {
  make_clip(dir_ / "clip.mkv", "matroska", {"-metadata", "creation_time=2021-07-14T10:20:30Z"});
  ASSERT_TRUE(std::holds_alternative<import_events::FileImported>(run(dir_ / "clip.mkv", "x/clip.mkv")));
  EXPECT_EQ(texts("SELECT kind || ' ' || capture_time FROM assets"), std::vector<std::string>{"video 1626258030000"});
  // A clock never set gives the epoch, which dates nothing: the file's time serves.
  make_clip(dir_ / "unset.mkv", "matroska", {"-metadata", "creation_time=1970-01-01T00:00:00Z", "-t", "0.4"});
  ASSERT_TRUE(std::holds_alternative<import_events::FileImported>(run(dir_ / "unset.mkv", "x/unset.mkv")));
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE original_path = 'x/unset.mkv' AND capture_time > 1600000000000"), 1);
}

TEST_F(ImportPipeline, AnAviFromACameraIsDatedByItsWallClockAtTheImportersOffset) {
  make_clip(dir_ / "made.avi", "avi");
  // Compact cameras write their clock into an IDIT chunk of the header list.
  std::string avi = platform::read_file(dir_ / "made.avi").value();
  ASSERT_EQ(avi.substr(12, 4) + avi.substr(20, 4), "LISThdrl");
  const std::string text("WED JUL 14 10:20:30 2021\n\0", 26);
  const auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  const auto read_le32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(avi[at])) | std::uint32_t(std::uint8_t(avi[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(avi[at + 2])) << 16 | std::uint32_t(std::uint8_t(avi[at + 3])) << 24;
  };
  const std::string chunk = "IDIT" + le32(static_cast<std::uint32_t>(text.size())) + text;
  const std::uint32_t list = read_le32(16);
  avi.insert(20 + list, chunk);
  avi.replace(16, 4, le32(list + static_cast<std::uint32_t>(chunk.size())));
  avi.replace(4, 4, le32(read_le32(4) + static_cast<std::uint32_t>(chunk.size())));
  testing::write_file(dir_ / "MVI_0001.AVI", avi);

  ASSERT_TRUE(std::holds_alternative<import_events::FileImported>(run(dir_ / "MVI_0001.AVI", "x/MVI_0001.AVI", 120)));
  EXPECT_EQ(texts("SELECT capture_time FROM assets"), std::vector<std::string>{"1626250830000"}) << "08:20:30 UTC";
}

TEST_F(ImportPipeline, AWidePixelVideoIsStoredAndThumbnailedAtItsDisplaySize) {
  make_clip(dir_ / "hdv.mp4", "mp4", {"-vf", "setsar=4/3"});
  ASSERT_TRUE(std::holds_alternative<import_events::FileImported>(run(dir_ / "hdv.mp4", "x/hdv.mp4")));
  EXPECT_EQ(texts("SELECT width || 'x' || height FROM assets"), std::vector<std::string>{"86x48"})
      << "64x48 coded pixels of 4:3 are shown 85.3 (to an even 86) wide";
  EXPECT_EQ(texts("SELECT width || 'x' || height FROM thumbs"), std::vector<std::string>{"86x48"});
}

TEST_F(ImportPipeline, AVideoSavedUnderAPictureNameImportsAsAVideo) {
  make_clip(dir_ / "clip.jpg", "mp4");
  ASSERT_TRUE(std::holds_alternative<import_events::FileImported>(run(dir_ / "clip.jpg", "x/clip.jpg")));
  EXPECT_EQ(texts("SELECT kind || ' ' || width || 'x' || height FROM assets"), std::vector<std::string>{"video 64x48"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM thumbs"), 1);
}

// A sparse file: its size without its blocks.
void make_sparse(const fs::path& path, std::uintmax_t size, const std::string& head) {
  testing::write_file(path, head);
  fs::resize_file(path, size);
}

// What this process has read so far, all threads and every kind of read, as the kernel counts.
std::uint64_t bytes_read_by_this_process() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  ADD_FAILURE() << "/proc/self/io has no rchar";
  return 0;
}

TEST_F(ImportPipeline, APictureBeyondTheDecodersByteLimitIsRefusedWithoutBeingRead) {
  make_sparse(dir_ / "huge.jpg", std::uintmax_t{1536} << 20, std::string("\xFF\xD8\xFF\xE0", 4));
  const std::uint64_t read_before = bytes_read_by_this_process();
  const auto event = run(dir_ / "huge.jpg", "x/huge.jpg");
  // The refusal comes from its size alone: hashing the file first would give the same error
  // after reading its 1.5 GB (the sparse file reads fast, but every byte counts here).
  EXPECT_LT(bytes_read_by_this_process() - read_before, std::uint64_t{16} << 20);
  const auto* failed = std::get_if<import_events::FileFailed>(&event);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error, "the file holds 1610612736 bytes, more than the 512 MiB a picture may have to be decoded");
  EXPECT_FALSE(fs::exists(root() / "x" / "huge.jpg"));
  // A huge video is no picture: it is hashed as a stream and catalogued (here it holds nothing
  // that ffmpeg or the movie reader could take, so it fails as any such video does).
  make_sparse(dir_ / "huge.mp4", std::uintmax_t{600} << 20, "");
  const auto video = run(dir_ / "huge.mp4", "x/huge.mp4");
  ASSERT_TRUE(std::holds_alternative<import_events::FileFailed>(video));
  EXPECT_TRUE(std::get<import_events::FileFailed>(video).error.starts_with("decode failed: ffmpeg"));
}

TEST_F(ImportPipeline, OriginalsThatAreFifosOrLinksOutOfTheLibraryAreRefusedInPlace) {
  const auto run_in_place = [&](const std::string& rel) {
    auto env = std::make_shared<ImportEnv>();
    env->decoders = std::make_shared<const DecoderList>(default_decoders());
    ImportCandidate candidate;
    candidate.source_path = root() / rel;
    auto done = block_on(import_pipeline_run(candidate, library_, env));
    EXPECT_TRUE(done && *done);
    return done && *done ? **done : ImportEvent(import_events::FileNotMedia{rel});
  };
  testing::make_fifo(root() / "IMG_0001.JPG");
  std::optional<ImportEvent> fifo;
  EXPECT_TRUE(testing::returns_without_waiting_on(root() / "IMG_0001.JPG", [&] { fifo = run_in_place("IMG_0001.JPG"); }));
  ASSERT_TRUE(fifo);
  ASSERT_TRUE(std::holds_alternative<import_events::FileFailed>(*fifo));
  EXPECT_NE(std::get<import_events::FileFailed>(*fifo).error.find("is not a regular file"), std::string::npos);

  testing::write_file(dir_ / "outside.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'x'));
  fs::create_symlink(dir_ / "outside.jpg", root() / "linked.jpg");
  const ImportEvent linked = run_in_place("linked.jpg");
  ASSERT_TRUE(std::holds_alternative<import_events::FileFailed>(linked));
  EXPECT_NE(std::get<import_events::FileFailed>(linked).error.find("symbolic link"), std::string::npos)
      << std::get<import_events::FileFailed>(linked).error;
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 0);
}

TEST_F(ImportPipeline, NoMediaAndUnreadableFilesAreToldApart) {
  testing::write_file(dir_ / "notes.txt", "hello, this is text");
  EXPECT_TRUE(std::holds_alternative<import_events::FileNotMedia>(run(dir_ / "notes.txt", "n.txt")));
  EXPECT_TRUE(std::holds_alternative<import_events::FileFailed>(run(dir_ / "gone.jpg", "g.jpg")));
  EXPECT_FALSE(fs::exists(root() / "n.txt"));
}

// Whether a task dealt to each of the runtime's threads in turn runs within `patience`.
bool every_runtime_thread_answers(std::chrono::milliseconds patience) {
  struct Answers {
    std::mutex mutex;
    std::condition_variable changed;
    unsigned count = 0;
  };
  auto answers = std::make_shared<Answers>();
  const unsigned workers = Runtime::instance().worker_count();
  for (unsigned i = 0; i < workers; ++i) {
    auto answer = [](std::shared_ptr<Answers> into) -> asio::awaitable<void> {
      std::lock_guard lock(into->mutex);
      ++into->count;
      into->changed.notify_all();
      co_return;
    };
    (void)spawn(answer(answers));
  }
  std::unique_lock lock(answers->mutex);
  return answers->changed.wait_for(lock, patience, [&] { return answers->count == workers; });
}

// A photo saved over in place (same length) while the import reads it: the row's hash is the
// hash of bytes the file really held, with their time, or the file is left for the next scan;
// never the hash of a mix of the old bytes and the new.
TEST_F(ImportPipeline, AFileRewrittenWhileItIsReadGetsTheHashOfItsBytesOrIsLeftForTheNextScan) {
  const fs::path source = dir_ / "a.bmp";
  testing::write_bmp(dir_ / "red.bmp", 200, 200, 0, 0, false);
  testing::write_bmp(dir_ / "blue.bmp", 200, 0, 0, 200, false);
  const std::string red = testing::file_bytes(dir_ / "red.bmp");
  const std::string blue = testing::file_bytes(dir_ / "blue.bmp");
  ASSERT_GT(red.size(), std::size_t{64 * 1024}) << "the rewrite must come after a read that is not the last";
  struct Case {
    int rewrites;
    bool imported;
  };
  for (const Case& c : {Case{1, true}, Case{kSteadyPassAttempts, false}}) {
    SCOPED_TRACE(c.rewrites);
    testing::write_file(source, red);
    {
      const testing::RewriteWhileRead writer(source, {blue, red}, c.rewrites);
      const ImportEvent event = run(source, "a.bmp");
      EXPECT_EQ(writer.rewrites(), c.rewrites);
      if (c.imported) {
        ASSERT_TRUE(std::holds_alternative<import_events::FileImported>(event));
      } else {
        const auto* failed = std::get_if<import_events::FileFailed>(&event);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->error, "hash failed: the file changed while it was read, so it is left for the next scan");
      }
    }
    if (c.imported) {
      EXPECT_EQ(texts("SELECT lower(hex(original_hash)) FROM assets"),
                std::vector<std::string>{content_hash_bytes(blue).to_hex()});
      EXPECT_EQ(testing::file_bytes(root() / "a.bmp"), blue);
      exec("DELETE FROM thumbs");
      exec("DELETE FROM assets");
      fs::remove(root() / "a.bmp");
    } else {
      EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 0);
      EXPECT_FALSE(fs::exists(root() / "a.bmp"));
    }
  }
}

// A hash the caller took holds only while the file keeps the stamp it was taken under.
TEST_F(ImportPipeline, AGivenHashOfAFileChangedSinceIsTakenAgain) {
  const fs::path source = root() / "a.bmp";
  testing::write_bmp(source, 64, 200, 0, 0, false);
  const auto file = ReadOnlyFile::open(source);
  ASSERT_TRUE(file);
  const auto stamp = file->stamp();
  ASSERT_TRUE(stamp);
  testing::write_bmp(source, 64, 0, 0, 200, false);
  struct timespec later[2] = {{0, UTIME_OMIT}, {stamp->modified.tv_sec + 1, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), later, 0), 0);
  auto env = std::make_shared<ImportEnv>();
  env->decoders = std::make_shared<const DecoderList>(default_decoders());
  ImportCandidate candidate;
  candidate.source_path = source;
  candidate.hashed = ImportCandidate::Hashed{testing::hash_of(7), *stamp};
  auto done = block_on(import_pipeline_run(candidate, library_, env));
  ASSERT_TRUE(done && *done);
  ASSERT_TRUE(std::holds_alternative<import_events::FileImported>(**done));
  EXPECT_EQ(texts("SELECT lower(hex(original_hash)) FROM assets"),
            std::vector<std::string>{content_hash_bytes(testing::file_bytes(source)).to_hex()});
}

// A file whose rows wait for the catalogue's write lock, which another writer holds, waits on a
// blocking thread: every runtime thread goes on running what is dealt to it (the pages the user
// waits for among them), and the file is catalogued once the lock is free.
TEST_F(ImportPipeline, AFileWaitingForTheWriteLockHoldsNoRuntimeThread) {
  testing::write_bmp(dir_ / "a.bmp", 64, 200, 120, 40, true);
  auto writer = connection();
  testing::exec_ok(*writer, "BEGIN IMMEDIATE");
  auto env = std::make_shared<ImportEnv>();
  env->decoders = std::make_shared<const DecoderList>(default_decoders());
  ImportCandidate candidate;
  candidate.placement = placements::Copy{"a.bmp"};
  candidate.source_path = dir_ / "a.bmp";
  auto file = spawn(import_pipeline_run(candidate, library_, env));
  // The thumbnail is written just before the rows.
  const auto has_thumbnail = [&] {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(thumbnails_dir(root()), ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == ".webp") return true;
    }
    return false;
  };
  for (int i = 0; i < 500 && !has_thumbnail(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(has_thumbnail());
  for (int round = 0; round < 3; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(every_runtime_thread_answers(std::chrono::seconds(1))) << "round " << round;
  }
  testing::exec_ok(*writer, "COMMIT");
  auto done = file.wait();
  ASSERT_TRUE(done && *done);
  EXPECT_TRUE(std::holds_alternative<import_events::FileImported>(**done));
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 1);
}

}  // namespace
}  // namespace quillory
