#include "core/import/file_names.h"

#include <gtest/gtest.h>

#include "core/import/folder_date.h"

namespace quillory {
namespace {

TEST(ImportNameSanitize, MakesNamesSafeOnEveryVolume) {
  const std::pair<std::string, std::string> cases[] = {
      {"CON.jpg", "CON_.jpg"},   {"com1.tar.gz", "com1_.tar.gz"}, {"con", "con_"},
      {"report.", "report"},     {"a|b.png", "a_b.png"},          {". . .", "Untitled"},
      {"tab\there", "tab_here"}, {"c\xC2\x85" "d", "c_d"},        {"  lead.jpg", "  lead.jpg"},
      {"COM10.jpg", "COM10.jpg"}, {"\xC3\xA9t\xC3\xA9.jpg", "\xC3\xA9t\xC3\xA9.jpg"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(import_name_sanitize(in), out) << in;
}

TEST(ImportNameSanitize, CollisionNamesKeepSuffixAndExtensionWithinTheComponentLimit) {
  EXPECT_EQ(name_with_collision_suffix("IMG_0001.jpg", 2), "IMG_0001 (2).jpg");
  EXPECT_EQ(name_with_collision_suffix("notes", 3), "notes (3)");
  EXPECT_EQ(name_with_collision_suffix(".hidden", 2), ".hidden (2)");
  std::string long_stem;
  for (int i = 0; i < 200; ++i) long_stem += "\xC3\xA9";  // 400 bytes of two-byte characters
  const std::string cut = name_with_collision_suffix(long_stem + ".jpeg", 12);
  EXPECT_LE(cut.size(), kMaxNameBytes);
  EXPECT_TRUE(cut.ends_with(" (12).jpeg"));
  EXPECT_EQ(cut.size() % 2, (std::string(" (12).jpeg").size()) % 2) << "cut inside a character";
}

TEST(ImportNameSanitize, LowerCaseIsUnicode) { EXPECT_EQ(unicode_lower("PHOTO \xC3\x89T\xC3\x89.JPG"), "photo \xC3\xA9t\xC3\xA9.jpg"); }

TEST(FolderNameDate, ReadsTheDateShapesOfFolderNames) {
  struct Case {
    std::string name;
    std::optional<FolderDate::Kind> kind;
    CalendarDate date;
    std::string rest;
  };
  using K = FolderDate::Kind;
  const Case cases[] = {
      {"2019-05-03 Party", K::Day, {2019, 5, 3}, "Party"},
      {"2019-05-03", K::Day, {2019, 5, 3}, ""},
      {"20190503_Trip", K::Day, {2019, 5, 3}, "Trip"},
      {"20190503", K::Day, {2019, 5, 3}, ""},
      {"2019", K::Year, {2019, 1, 1}, ""},
      {"Party 2018", K::Year, {2018, 1, 1}, "Party"},
      {"2018 Summer", K::Year, {2018, 1, 1}, "Summer"},
      {"2019-05", std::nullopt, {}, ""},
      {"Party", std::nullopt, {}, ""},
      {"2019-13-03 x", std::nullopt, {}, ""},
      {"2019-05-03x", std::nullopt, {}, ""},
  };
  for (const auto& c : cases) {
    const auto got = folder_name_date(c.name);
    ASSERT_EQ(got.has_value(), c.kind.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->kind, *c.kind) << c.name;
    EXPECT_EQ(got->date.year, c.date.year) << c.name;
    if (got->kind == K::Day) {
      EXPECT_EQ(got->date, c.date) << c.name;
    }
    EXPECT_EQ(got->rest, c.rest) << c.name;
  }
}

TEST(FolderNameDate, DateLikeNamesAreNothingButADate) {
  for (const char* yes : {"2019", "2019-05", "2019-05-03", "20190503"}) EXPECT_TRUE(is_date_like_name(yes)) << yes;
  for (const char* no : {"2019-13", "20191301", "2019 Party", "201", "Party", "2019-05-32"}) {
    EXPECT_FALSE(is_date_like_name(no)) << no;
  }
}

TEST(FolderNameDate, UtcDatesFloorBefore1970) {
  EXPECT_EQ(utc_date_of_ms(-1), (CalendarDate{1969, 12, 31}));
  EXPECT_EQ(utc_noon_ms(CalendarDate{1970, 1, 2}), 86'400'000 + 43'200'000);
  EXPECT_EQ(date_text(CalendarDate{33, 1, 2}), "0033-01-02");
}

}  // namespace
}  // namespace quillory
