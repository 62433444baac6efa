#include "core/observability/crash_reports.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/base/json_io.h"
#include "core/base/path_text.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path) { std::ofstream(path) << "{}"; }

std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const fs::path& p : paths) out.push_back(p.filename().string());
  return out;
}

TEST(CrashReportsPending, ListsOnlyJsonFilesOldestFirst) {
  testing::TempDir temp;
  for (const char* name : {"1766000002-7-0.json", "notes.JSON", "x.json.tmp", "1766000001-9-3.json",
                           ".json", "1766000001-9-2.tmp", "readme"}) {
    touch(temp / name);
  }
  const auto pending = crash_reports_pending(temp.path());
  EXPECT_EQ(names(pending), (std::vector<std::string>{"1766000001-9-3.json", "1766000002-7-0.json"}));
  EXPECT_EQ(pending.front(), temp / "1766000001-9-3.json");
  EXPECT_TRUE(crash_reports_pending(temp / "absent").empty());
}

TEST(CrashReportWrite, KeepsTheNewest19AndAddsOneAndNeverPrunesTemporaries) {
  testing::TempDir temp;
  const fs::path pending = temp / "crash" / "pending";
  fs::create_directories(pending);
  for (int i = 0; i < 25; ++i) touch(pending / ("00000000" + std::to_string(10 + i) + "-1-0.json"));
  touch(pending / "0000000001-1-0.tmp");

  auto first = crash_report_write(temp / "crash", "{\"a\":1}");
  ASSERT_TRUE(first.has_value()) << first.error().text();
  auto second = crash_report_write(temp / "crash", "{\"a\":2}");
  ASSERT_TRUE(second.has_value()) << second.error().text();

  const auto reports = crash_reports_pending(pending);
  ASSERT_EQ(reports.size(), 20u);
  EXPECT_EQ(reports.front().filename(), "0000000017-1-0.json");  // 25 -> newest 19 + 1, then again
  EXPECT_EQ(std::count(reports.begin(), reports.end(), *first), 1);
  EXPECT_EQ(std::count(reports.begin(), reports.end(), *second), 1);
  EXPECT_TRUE(fs::exists(pending / "0000000001-1-0.tmp"));

  // Same second, same process: the sequence number tells them apart.
  const std::regex name_form("[0-9]{10}-" + std::to_string(::getpid()) + "-[0-9]+\\.json");
  EXPECT_TRUE(std::regex_match(first->filename().string(), name_form)) << *first;
  EXPECT_TRUE(std::regex_match(second->filename().string(), name_form)) << *second;
  EXPECT_NE(*first, *second);
  EXPECT_EQ(platform::read_file(*second).value_or(""), "{\"a\":2}");
}

TEST(CrashReportWrite, FailsWhenThePendingFolderCannotBeMade) {
  testing::TempDir temp;
  touch(temp / "crash");
  EXPECT_FALSE(crash_report_write(temp / "crash", "{}").has_value());
}

TEST(CrashReportJson, HoldsTheMembersInOrder) {
  const std::string block = "==== panic at unix 5 ====\nthread 'main' panicked at a.cpp:1:2:\nboom\n";
  EXPECT_EQ(crash_report_json(block, 1766000000),
            "{\"app_version\":\"2026.12.0\",\"platform\":\"linux\",\"arch\":\"x86_64\","
            "\"occurred_at\":1766000000,\"report\":\"==== panic at unix 5 ====\\nthread 'main' "
            "panicked at a.cpp:1:2:\\nboom\\n\"}");
}

TEST(CrashReportJson, CutsALongBlockOnACharacterBoundary) {
  // Characters of 1 to 4 bytes straddling the limit, and a 70 000-byte block.
  for (const std::string tail : {"a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x93\xb7"}) {
    for (std::size_t lead = kCrashReportMaxBytes - 4; lead <= kCrashReportMaxBytes; ++lead) {
      std::string block(lead, 'x');
      while (block.size() < 70'000) block += tail;
      const auto json = json_parse_strict(crash_report_json(block, 0));
      ASSERT_TRUE(json.has_value());
      const std::string report = (*json)["report"].get<std::string>();
      ASSERT_LE(report.size(), kCrashReportMaxBytes);
      ASSERT_GT(report.size() + tail.size(), kCrashReportMaxBytes) << "cut more than one character";
      ASSERT_EQ(block.compare(0, report.size(), report), 0);
      ASSERT_TRUE(utf8_valid(report));
    }
  }
  const std::string short_block = "short \xe2\x82\xac";
  EXPECT_EQ((*json_parse_strict(crash_report_json(short_block, 0)))["report"], short_block);
}

}  // namespace
}  // namespace quillory
