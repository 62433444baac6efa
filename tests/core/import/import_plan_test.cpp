#include "core/import/import_plan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr std::int64_t kDay = 86'400'000;
const std::int64_t k2019_03_05 = utc_noon_ms({2019, 3, 5});
const std::int64_t k2019_07_09 = utc_noon_ms({2019, 7, 9});

fs::path file_at(const fs::path& path, std::optional<std::int64_t> mtime_ms = std::nullopt) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "not a picture";
  if (mtime_ms) {
    const timespec when{static_cast<time_t>(*mtime_ms / 1000), 0};
    const timespec times[2] = {when, when};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  return path;
}

ImportPlan plan_of(const fs::path& root, const std::vector<fs::path>& picked, std::int64_t fallback = 0) {
  const std::atomic<bool> cancel{false};
  return import_plan_build(root, picked, fallback, cancel);
}

TEST(ImportPlan, DayFolderGivesDatedDestinationAlbumAndNoonDate) {
  TempDir tmp;
  const auto picked = tmp / "src" / "2019-05-03 Party";
  file_at(picked / "b.jpg");
  file_at(picked / "a.jpg");
  const auto plan = plan_of(tmp / "lib", {picked});
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].dest_folder, "2019/2019-05-03 Party");
  EXPECT_EQ(plan[0].album_name, "Party");
  const auto items = plan_items_flatten(plan);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].dest_path, "2019/2019-05-03 Party/a.jpg");
  EXPECT_EQ(items[0].folder_date_ms, utc_noon_ms({2019, 5, 3}));
}

TEST(ImportPlan, LabelsJoinTheFolderNamesAndTakeDatesFromFilesOrNames) {
  TempDir tmp;
  file_at(tmp / "Photos" / "Trips" / "2019-05-03 Party" / "x.jpg");
  file_at(tmp / "2019" / "march.jpg", k2019_03_05);
  file_at(tmp / "2019" / "july.jpg", k2019_07_09);
  file_at(tmp / "Party 2018" / "march.jpg", k2019_03_05);
  file_at(tmp / "Party 2018" / "july.jpg", k2019_07_09);
  const auto plan = plan_of(tmp / "lib", {tmp / "Photos", tmp / "2019", tmp / "Party 2018"});
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_EQ(plan[0].dest_folder, "2019/2019-05-03 Trips - Party");
  EXPECT_EQ(plan[0].album_name, "Trips - Party");
  EXPECT_EQ(plan[1].dest_folder, "2019/2019-03-05 - 2019-07-09");
  EXPECT_FALSE(plan[1].album_name);
  EXPECT_EQ(plan[2].dest_folder, "2018/2018-03-05 - 2018-07-09 Party");
  EXPECT_FALSE(plan[2].day_from_name);
}

TEST(ImportPlan, LooseFilesGoByMonthAfterTheFolderGroups) {
  TempDir tmp;
  const auto june = file_at(tmp / "june.jpg", utc_noon_ms({2024, 6, 1}));
  const auto may = file_at(tmp / "may.jpg", utc_noon_ms({2024, 5, 30}));
  file_at(tmp / "Trip" / "t.jpg", k2019_03_05);
  const auto plan = plan_of(tmp / "lib", {june, may, tmp / "Trip"});
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_EQ(plan[0].album_name, "Trip");
  EXPECT_EQ(plan[1].dest_folder, "2024/2024-05");
  EXPECT_EQ(plan[2].dest_folder, "2024/2024-06");
  EXPECT_FALSE(plan[1].album_name);
}

TEST(ImportPlan, NamesAvoidWhatTheDestinationHoldsIgnoringCase) {
  TempDir tmp;
  const std::int64_t may = utc_noon_ms({2024, 5, 2});
  file_at(tmp / "lib" / "2024" / "2024-05" / "PHOTO.jpg");
  const auto a = file_at(tmp / "a" / "photo.JPG", may);
  const auto b = file_at(tmp / "b" / "photo.JPG", may);
  // A name that is not valid Unicode keeps only its extension, when that is valid.
  const auto bad = file_at(tmp / "c" / "bad\xFF.mp4", may);
  const auto bad_extension = file_at(tmp / "d" / "clip.\xFF", may);
  const auto plan = plan_of(tmp / "lib", {a, b, bad, bad_extension});
  ASSERT_EQ(plan.size(), 1u);
  ASSERT_EQ(plan[0].files.size(), 4u);
  EXPECT_EQ(plan[0].files[0].dest_name, "photo (2).JPG");
  EXPECT_EQ(plan[0].files[1].dest_name, "photo (3).JPG");
  EXPECT_EQ(plan[0].files[2].dest_name, "Untitled.mp4");
  EXPECT_EQ(plan[0].files[3].dest_name, "Untitled");
}

TEST(ImportPlan, AFileAlreadyWhereThePlanPutsItKeepsItsName) {
  TempDir tmp;
  const auto root = tmp / "lib";
  const auto placed = file_at(root / "2024" / "2024-05" / "x.jpg", utc_noon_ms({2024, 5, 2}));
  const auto plan = plan_of(root, {placed});
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].files[0].dest_name, "x.jpg");
}

TEST(ImportWalk, SkipsIgnoredNamesAndLinksAndKeepsFolderOrder) {
  TempDir tmp;
  const auto picked = tmp / "pick";
  file_at(picked / "b.jpg");
  file_at(picked / "a" / "inner.jpg");
  file_at(picked / "c.jpg");
  file_at(picked / ".git" / "x.jpg");
  file_at(picked / "@eaDir" / "x.jpg");
  file_at(picked / "Thumbs.DB");
  file_at(tmp / "outside" / "secret.jpg");
  fs::create_directory_symlink(tmp / "outside", picked / "link");
  fs::create_symlink(tmp / "outside" / "secret.jpg", picked / "file-link.jpg");
  ::mkfifo((picked / "pipe").c_str(), 0600);
  const std::atomic<bool> cancel{false};
  const auto walked = import_inputs_walk({picked, picked / "link"}, cancel);
  ASSERT_EQ(walked.groups.size(), 2u);
  EXPECT_EQ(walked.groups[0].folder, picked / "a");
  EXPECT_EQ(walked.groups[1].files, (std::vector<fs::path>{picked / "b.jpg", picked / "c.jpg"}));
  EXPECT_TRUE(walked.loose_files.empty());
}

TEST(ImportWalk, CancelledWalkKeepsNothingMore) {
  TempDir tmp;
  file_at(tmp / "p" / "a.jpg");
  const std::atomic<bool> cancel{true};
  EXPECT_TRUE(import_inputs_walk({tmp / "p"}, cancel).groups.empty());
}

TEST(ImportPlan, UnreadableTimesFallBackToTheImportStart) {
  const auto [first, last] = group_date_range({"/nonexistent/a.jpg"}, 3 * kDay);
  EXPECT_EQ(first, (CalendarDate{1970, 1, 4}));
  EXPECT_EQ(last, first);
}

TEST(ImportPlan, GroupAssetIdsComeFromTheGroupsOutcomes) {
  using namespace import_events;
  const std::vector<std::pair<std::size_t, ImportEvent>> outcomes = {
      {0, FileImported{"a", "p", "photo"}}, {1, FileImported{"b", "p", "photo"}},
      {0, FileFailed{"p", "e"}},            {0, FileSkipped{"p", "c"}},
      {0, FileRestored{"d", "p"}},
  };
  EXPECT_EQ(import_group_asset_ids(outcomes, 0), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_TRUE(import_group_asset_ids(outcomes, 2).empty());
}

}  // namespace
}  // namespace quillory
