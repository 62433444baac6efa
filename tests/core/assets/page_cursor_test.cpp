/*
 * Pins the text form of page cursors, a time, a bar and an id, by parsing good and bad examples
 * and comparing whole messages. Cursors over all assets may leave the time empty for undated rows,
 * while recents and trash cursors must have one and name their own column in errors. Formatting
 * and the clamping of page limits are checked at the end.
 */
#include "core/assets/page_cursor.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

constexpr std::string_view kId = "0b6f6f2e-8d7c-4c39-9e43-1c1f5b0f9a01";

// Turns either result into one text, so that good and bad cursors can share a table.
std::string outcome(const Result<TimeCursor, LibraryError>& parsed) {
  if (!parsed) return parsed.error().message();
  return (parsed->capture_time ? std::to_string(*parsed->capture_time) : "undated") + " " + parsed->id.to_string();
}

TEST(PageCursor, ParsesTheTimeCursorFormsAndReportsTheFirstFault) {
  const std::string id(kId);
  // An id is accepted in capitals, in braces, as a urn or without dashes, and prints in one form.
  // The lowest 64-bit time is accepted, and one past the highest is an error, not a wrapped
  // number. "1.5|nonsense" is wrong in both parts and reports the time, which is checked first. In
  // the row ending "|x" the split is at the first bar, so the rest fails as an id.
  const std::pair<std::string, std::string> cases[] = {
      {"1700000000000|" + id, "1700000000000 " + id},
      {"|" + id, "undated " + id},
      {"0|" + id, "0 " + id},
      {"+12|" + id, "12 " + id},
      {"-5|" + id, "-5 " + id},
      {"-9223372036854775808|" + id, "-9223372036854775808 " + id},
      {"12|0B6F6F2E-8D7C-4C39-9E43-1C1F5B0F9A01", "12 " + id},
      {"12|{" + id + "}", "12 " + id},
      {"12|urn:uuid:" + id, "12 " + id},
      {"12|0b6f6f2e8d7c4c399e431c1f5b0f9a01", "12 " + id},
      {id, "io error at : malformed page cursor"},
      {"", "io error at : malformed page cursor"},
      {"+|" + id, "io error at : page cursor capture_time is not an integer"},
      {"-|" + id, "io error at : page cursor capture_time is not an integer"},
      {"+-1|" + id, "io error at : page cursor capture_time is not an integer"},
      {" 12|" + id, "io error at : page cursor capture_time is not an integer"},
      {"9223372036854775808|" + id, "io error at : page cursor capture_time is not an integer"},
      {"1.5|nonsense", "io error at : page cursor capture_time is not an integer"},
      {"12|" + id + "|x", "io error at : page cursor id is not a UUID"},
      {"12|", "io error at : page cursor id is not a UUID"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(outcome(page_cursor_parse(text)), expected) << text;
}

TEST(PageCursor, TimestampCursorsNeedTheirTimeAndNameTheirOwnFaults) {
  const std::string id(kId);
  auto recents = recents_cursor_parse("+7|" + id);
  ASSERT_TRUE(recents);
  EXPECT_EQ(recents->at_ms, 7);
  // An empty time, which means undated in a page cursor, is a fault here, because these orders
  // have a time for each row.
  const std::pair<std::string, std::string> cases[] = {
      {"|" + id, "io error at : recents cursor imported_at is not an integer"},
      {id, "io error at : malformed recents page cursor"},
      {"1|x", "io error at : recents cursor id is not a UUID"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(recents_cursor_parse(text).error().message(), expected);
  EXPECT_EQ(deleted_cursor_parse("|" + id).error().message(),
            "io error at : deleted cursor deleted_at is not an integer");
  EXPECT_EQ(deleted_cursor_parse("").error().message(), "io error at : malformed deleted page cursor");
  EXPECT_EQ(deleted_cursor_parse("5|?").error().message(), "io error at : deleted cursor id is not a UUID");
}

TEST(PageCursor, FormatsInCanonicalFormWhateverTheInput) {
  const Uuid id = *Uuid::parse("{0B6F6F2E-8D7C-4C39-9E43-1C1F5B0F9A01}");
  EXPECT_EQ(page_cursor_format(-12, id), "-12|" + std::string(kId));
  // Without a time the bar is still written; a text without one would be refused as malformed.
  EXPECT_EQ(page_cursor_format(std::nullopt, id), "|" + std::string(kId));
  EXPECT_EQ(timestamp_cursor_format(0, id), "0|" + std::string(kId));
}

TEST(PageCursor, TheEffectiveLimitStaysWithinOneToAThousand) {
  EXPECT_EQ(effective_page_limit(std::nullopt), 200u);
  EXPECT_EQ(effective_page_limit(0), 1u);
  EXPECT_EQ(effective_page_limit(1000), 1000u);
  EXPECT_EQ(effective_page_limit(5000), 1000u);
  // The low 32 bits of this number are all zero, so narrowing it before clamping would give 0 and
  // then a limit of 1 instead of 1000.
  EXPECT_EQ(effective_page_limit(std::uint64_t{1} << 40), 1000u);
}

}  // namespace
}  // namespace quillory
