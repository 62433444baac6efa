#include "core/observability/daily_log_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

constexpr Time at(std::chrono::year_month_day day, std::chrono::seconds since_midnight = 0s) {
  return sys_days{day} + since_midnight;
}

std::string file_text(const std::filesystem::path& path) { return platform::read_file(path).value_or(""); }

TEST(LogFileName, IsTheUtcDateZeroPadded) {
  using namespace std::chrono;
  EXPECT_EQ(log_file_name(at(2026y / December / 19)), "quillory.2026-12-19.log");
  EXPECT_EQ(log_file_name(at(2027y / January / 5, 23h + 59min + 59s)), "quillory.2027-01-05.log");
}

TEST(LogFileName, IgnoresTheLocalTimeZone) {
  using namespace std::chrono;
  // Local time in Kiribati is already the next day; the file name follows UTC.
  const char* saved = std::getenv("TZ");
  ::setenv("TZ", "Pacific/Kiritimati", 1);
  ::tzset();
  EXPECT_EQ(log_file_name(at(2026y / December / 19, 20h)), "quillory.2026-12-19.log");
  if (saved) ::setenv("TZ", saved, 1); else ::unsetenv("TZ");
  ::tzset();
}

class DailyLogFileTest : public ::testing::Test {
 protected:
  testing::TempDir temp;
  std::filesystem::path folder = temp / "logs";
  void SetUp() override { std::filesystem::create_directories(folder); }
  // Throws (and fails the test) when the file cannot be opened.
  DailyLogFile open_on(Time now) { return DailyLogFile::open(folder, now).value(); }
  std::string day_file(const char* date) { return file_text(folder / (std::string("quillory.") + date + ".log")); }
};

TEST_F(DailyLogFileTest, ReopeningOnTheSameDayAppends) {
  using namespace std::chrono;
  {
    auto file = open_on(at(2026y / December / 19, 8h));
    file.append("first\n", at(2026y / December / 19, 8h));
  }
  auto file = open_on(at(2026y / December / 19, 22h));
  file.append("second\n", at(2026y / December / 19, 22h));
  file.flush();
  EXPECT_EQ(day_file("2026-12-19"), "first\nsecond\n");
}

TEST_F(DailyLogFileTest, SwitchesFilesAtUtcMidnightAndKeepsEarlierDays) {
  using namespace std::chrono;
  auto file = open_on(at(2026y / December / 19, 23h));
  file.append("late\n", at(2026y / December / 19, 23h + 59min + 59s));
  file.append("midnight\n", at(2026y / December / 20));
  file.append("next\n", at(2026y / December / 20, 1s));
  // A clock that jumps days ahead lands in the file of the day it reads.
  file.append("after a sleep\n", at(2026y / December / 23, 9h));
  file.flush();
  EXPECT_EQ(day_file("2026-12-19"), "late\n");
  EXPECT_EQ(day_file("2026-12-20"), "midnight\nnext\n");
  EXPECT_EQ(day_file("2026-12-23"), "after a sleep\n");
}

TEST_F(DailyLogFileTest, RotationRecreatesAMissingFolder) {
  using namespace std::chrono;
  auto file = open_on(at(2026y / December / 19, 12h));
  std::filesystem::remove_all(folder);
  file.append("new day\n", at(2026y / December / 20, 1h));
  file.flush();
  EXPECT_EQ(day_file("2026-12-20"), "new day\n");
}

TEST_F(DailyLogFileTest, AFailedRotationKeepsTheOldFileAndRetriesAtTheNextMidnight) {
  using namespace std::chrono;
  auto file = open_on(at(2026y / December / 19, 12h));
  // A folder in the way of the new day's file makes it impossible to open.
  std::filesystem::create_directory(folder / "quillory.2026-12-20.log");
  file.append("still old\n", at(2026y / December / 20, 1h));
  file.append("still old later\n", at(2026y / December / 20, 23h));
  file.append("next day\n", at(2026y / December / 21));
  file.flush();
  EXPECT_EQ(day_file("2026-12-19"), "still old\nstill old later\n");
  EXPECT_EQ(day_file("2026-12-21"), "next day\n");
}

TEST_F(DailyLogFileTest, OpenFailsWhenTheFolderIsMissing) {
  using namespace std::chrono;
  auto file = DailyLogFile::open(temp / "absent", at(2026y / December / 19));
  ASSERT_FALSE(file.has_value());
  EXPECT_TRUE(file.error().is_not_found());
}


// The log folder of a library lies in a folder that others write to: a link there, as the
// day's file or as the folder itself, is never written through.
TEST_F(DailyLogFileTest, NeverAppendsThroughALink) {
  using namespace std::chrono;
  const std::filesystem::path victim = temp / "victim";
  std::ofstream(victim) << "precious\n";
  std::filesystem::create_symlink(victim, folder / "quillory.2026-12-19.log");
  EXPECT_FALSE(DailyLogFile::open(folder, at(2026y / December / 19)));

  std::filesystem::create_directories(temp / "lib");
  std::filesystem::create_symlink(temp.path(), temp / "lib/logs");
  for (const auto missing : {platform::MissingFolders::Refuse, platform::MissingFolders::Create}) {
    EXPECT_FALSE(DailyLogFile::open(LogFolder(temp / "lib", temp / "lib/logs"), at(2026y / December / 20), missing));
  }
  // At midnight the next day's file is opened the same way.
  auto file = DailyLogFile::open(LogFolder(temp.path(), folder), at(2026y / December / 20, 23h)).value();
  std::filesystem::create_symlink(victim, folder / "quillory.2026-12-21.log");
  file.append("after midnight\n", at(2026y / December / 21, 1h));
  file.flush();
  EXPECT_EQ(file_text(victim), "precious\n");
  EXPECT_EQ(day_file("2026-12-20"), "after midnight\n");
  EXPECT_FALSE(std::filesystem::exists(temp / "quillory.2026-12-20.log"));
}

// A computer that logs without end must not fill the shared folder: the days before the kept
// ones go at each open and each midnight; nothing else in the folder is touched.
TEST_F(DailyLogFileTest, KeepsABoundedNumberOfDays) {
  using namespace std::chrono;
  const sys_days today = sys_days{2026y / December / 19};
  for (int back = 0; back <= kLogDaysKept + 2; ++back) {
    std::ofstream(folder / log_file_name(today - days{back})) << "old\n";
  }
  std::ofstream(folder / "notes.txt") << "mine";
  std::ofstream(folder / "quillory.2000-01-01.log.bak") << "mine";
  std::filesystem::create_directory(folder / "quillory.2000-01-02.log");
  auto file = open_on(today + 12h);
  EXPECT_TRUE(std::filesystem::exists(folder / log_file_name(today - days{kLogDaysKept - 1})));
  EXPECT_FALSE(std::filesystem::exists(folder / log_file_name(today - days{kLogDaysKept})));
  EXPECT_FALSE(std::filesystem::exists(folder / log_file_name(today - days{kLogDaysKept + 2})));
  EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "quillory.2000-01-01.log.bak"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "quillory.2000-01-02.log"));
  file.append("tomorrow\n", today + days{1} + 1h);
  EXPECT_FALSE(std::filesystem::exists(folder / log_file_name(today - days{kLogDaysKept - 1})));
}

}  // namespace
}  // namespace quillory
