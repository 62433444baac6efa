/*
 * Runs adopt_folder end to end on a library root that already holds files, in both modes. A test
 * opens the library first, since that sets the root, then writes photos with chosen modification
 * times, then adopts and blocks until the import is done. Results are checked in three places: the
 * returned ImportStats, the catalogue read by SQL and the files on disk. Import events gathered
 * through the sink show how a run begins and ends.
 */
#include "core/adopt/adopt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/compute/task.h"
#include "core/editor/export/image_encode.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// Both times are noon UTC, and the dated folder names expected further down carry the same days.
constexpr std::int64_t kMay3rd2019 = 1'556'884'800'000;  // 2019-05-03 12:00 UTC
constexpr std::int64_t kJan2nd2020 = 1'577'966'400'000;  // 2020-01-02 12:00 UTC

// Builds a 16 by 12 JPEG from four bytes per pixel. The seed shifts the first channel, so photos
// with different seeds differ in content and are not taken for copies of one another.
std::string photo_bytes(std::uint32_t seed) {
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{16} * 12 * 4, 200), 16, 12};
  // The cast keeps the low eight bits: seed 2 at i = 200 gives 58 + 200 = 258, stored as 2.
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i] = static_cast<std::uint8_t>(seed * 29 + i);
  return jpeg_encode_rgb(image, 90).value();
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class AdoptFolder : public ::testing::Test {
 protected:
  // The device's own data goes to a sibling of the root, so adopting the root does not walk over
  // it.
  void open(const std::string& root_name) {
    root_ = dir_ / root_name;
    context_ = testing::make_context(dir_ / "local");
    testing::make_library_root(root_);
    auto opened = testing::open_library_stages(root_, context_);
    ASSERT_TRUE(opened) << opened.error().message();
    library_ = *opened;
  }
  // The time is set after the write, because writing the file would replace it with the present
  // time.
  void photo(const std::string& rel, std::uint32_t seed, std::int64_t mtime_ms) {
    write_file(root_ / rel, photo_bytes(seed));
    set_mtime(root_ / rel, mtime_ms);
  }
  static void set_mtime(const fs::path& path, std::int64_t mtime_ms) {
    // UTIME_OMIT leaves the access time alone. Milliseconds are cut to whole seconds, so
    // 1'556'884'800'000 becomes 1'556'884'800.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {mtime_ms / 1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  // Runs one adoption to its end on the opened library. Events of an earlier run are dropped
  // first, so front() and back() of messages_ belong to this run.
  ImportStats adopt(AdoptMode mode) {
    messages_.clear();
    auto env = std::make_shared<ImportEnv>();
    env->decoders = std::make_shared<const DecoderList>(default_decoders());
    auto sink = std::make_shared<const ImportEventSink>([this](const ImportEvent& event) {
      // The lock lets the sink be called from whichever thread the import runs on.
      std::lock_guard guard(mutex_);
      messages_.push_back(event);
    });
    // The result has two layers, an outcome and an optional value inside it, hence the double
    // check and the double dereference. If either is absent the test is marked failed and empty
    // stats are returned.
    auto done = block_on(adopt_folder(ImportJob{library_, env, cancel_, sink}, mode));
    EXPECT_TRUE(done && *done);
    return done && *done ? **done : ImportStats{};
  }
  std::vector<std::string> texts(const std::string& sql) {
    auto connection = library_->pool.acquire().value();
    auto query = connection->prepare(sql).value();
    std::vector<std::string> rows;
    while (query.step().value()) rows.push_back(query.column_text(0));
    return rows;
  }
  // Lists paths relative to the root, leaving out the library's own .quillory tree. Folders end in
  // "/", so an empty folder is still visible, and sorting is needed because directory iteration
  // has no fixed order.
  std::vector<std::string> files_below_root() {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      const std::string rel = entry.path().lexically_relative(root_).string();
      if (!rel.starts_with(".quillory")) out.push_back(rel + (entry.is_directory() ? "/" : ""));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // Members are destroyed in reverse order, so the library handle is released before the temporary
  // folder that holds its files.
  testing::TempDir dir_;
  fs::path root_;
  DeviceContext context_;
  LibraryHandle library_;
  CancelFlag cancel_ = cancel_flag_new();
  std::mutex mutex_;
  std::vector<ImportEvent> messages_;
};

TEST_F(AdoptFolder, InPlaceCataloguesEveryFileWhereItIsAndFilesSubfoldersIntoAlbums) {
  open("Photos");
  photo("top.jpg", 1, kJan2nd2020);
  photo("Trip/IMG_1.jpg", 2, kMay3rd2019);
  write_file(root_ / "Trip/notes.txt", "words");
  const ImportStats stats = adopt(AdoptMode::IndexInPlace);
  EXPECT_EQ(stats.total_files, 3u);
  EXPECT_EQ(stats.imported_photos, 2u);
  EXPECT_EQ(stats.not_media, 1u);
  // The paths are the ones the files had before, and "Trip" comes before "top" because upper case
  // sorts first bytewise.
  EXPECT_EQ(texts("SELECT original_path FROM assets ORDER BY original_path"),
            (std::vector<std::string>{"Trip/IMG_1.jpg", "top.jpg"}));
  EXPECT_EQ(texts("SELECT name FROM albums"), std::vector<std::string>{"Trip"}) << "the folder's own files get none";
  EXPECT_TRUE(std::holds_alternative<import_events::Scanning>(messages_.front()));
  EXPECT_TRUE(std::holds_alternative<import_events::Finished>(messages_.back()));
}

// Trip/IMG_1.jpg is planned for "2019/2019-05-03 Trip", where that name is taken, so it becomes
// "IMG_1 (2).jpg". The nested folder turns into "Trip - Deeper" in one level. Kept loses its photo
// but survives because notes.txt still lies in it.
TEST_F(AdoptFolder, ReorganisingMovesIntoTheDatedLayoutNeverOverAFileAndRemovesOnlyWhatItEmptied) {
  open("Photos");
  photo("Trip/IMG_1.jpg", 2, kMay3rd2019);
  photo("Trip/Deeper/IMG_3.jpg", 3, kMay3rd2019);
  photo("2019/2019-05-03 Trip/IMG_1.jpg", 4, kMay3rd2019 + 60'000);  // already where the plan puts it
  photo("Kept/a.jpg", 5, kJan2nd2020);
  write_file(root_ / "Kept/notes.txt", "stays");
  set_mtime(root_ / "Kept/notes.txt", kJan2nd2020);
  fs::create_directories(root_ / "Empty");
  // Hidden folders are left out of the walk: this photo is not among the four imported and stays
  // where it is.
  write_file(root_ / ".hidden/h.jpg", photo_bytes(6));
  const std::string resident = read(root_ / "2019/2019-05-03 Trip/IMG_1.jpg");

  const ImportStats stats = adopt(AdoptMode::Reorganize);
  EXPECT_EQ(stats.imported_photos, 4u);
  EXPECT_EQ(stats.failed, 0u);
  EXPECT_EQ(read(root_ / "2019/2019-05-03 Trip/IMG_1.jpg"), resident) << "the file already there is never replaced";
  EXPECT_EQ(files_below_root(),
            (std::vector<std::string>{".hidden/", ".hidden/h.jpg", "2019/", "2019/2019-05-03 Trip - Deeper/",
                                      "2019/2019-05-03 Trip - Deeper/IMG_3.jpg", "2019/2019-05-03 Trip/",
                                      "2019/2019-05-03 Trip/IMG_1 (2).jpg", "2019/2019-05-03 Trip/IMG_1.jpg", "2020/", "2020/2020-01-02 Kept/", "2020/2020-01-02 Kept/a.jpg", "Empty/",
                                      "Kept/", "Kept/notes.txt"}))
      << "Trip and Trip/Deeper were emptied and removed; Empty was empty before and stays";
  // All four catalogue paths begin with the year folder, so the rows follow the files that were
  // moved.
  EXPECT_EQ(texts("SELECT COUNT(*) FROM assets WHERE original_path LIKE '20%'"), std::vector<std::string>{"4"});
}

TEST_F(AdoptFolder, ACancelBeforeTheStartImportsAndMovesNothing) {
  open("Photos");
  photo("Trip/IMG_1.jpg", 2, kMay3rd2019);
  // The job shares this flag, so the run finds it already set: no file is counted, yet two events
  // are still sent.
  cancel_->store(true);
  const ImportStats stats = adopt(AdoptMode::Reorganize);
  EXPECT_TRUE(stats.cancelled);
  EXPECT_EQ(stats.total_files, 0u);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_TRUE(fs::exists(root_ / "Trip/IMG_1.jpg"));
}

// Names with a leading dot are skipped below the root, as .hidden is in the test above, but that
// rule must not apply to the root itself.
TEST_F(AdoptFolder, AFolderWithAnIgnoredNameIsWalkedAsTheLibraryRoot) {
  open(".photos");
  photo("a.jpg", 1, kJan2nd2020);
  photo("sub/b.jpg", 2, kJan2nd2020);
  EXPECT_EQ(adopt(AdoptMode::IndexInPlace).imported_photos, 2u);
}

}  // namespace
}  // namespace quillory
