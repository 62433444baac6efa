#include "core/base/json_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace quillory {
namespace {

TEST(JsonIo, StrictParseRefusesDuplicatesAndTrailingText) {
  EXPECT_TRUE(json_parse_strict(R"( {"a": 1, "b": {"a": 2}} )"));
  const auto dup = json_parse_strict(R"({"a": 1, "a": 2})");
  ASSERT_FALSE(dup);
  EXPECT_NE(dup.error().find("duplicate field `a`"), std::string::npos);
  const auto trailing = json_parse_strict(R"({"a": 1} x)");
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error().find("[json.exception"), std::string::npos);
  EXPECT_FALSE(json_parse_strict(""));
}

std::string nested(std::size_t levels, const char* open, const char* close) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += open;
  text += "1";
  for (std::size_t i = 0; i < levels; ++i) text += close;
  return text;
}

TEST(JsonIo, NestingIsBoundedSoThatCopiesCannotExhaustTheStack) {
  for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{"{\"a\":", "}"}}) {
    Result<Json, std::string> deepest = json_parse_strict(nested(kJsonDepthLimit, open, close));
    ASSERT_TRUE(deepest) << deepest.error();
    const Json copy = *deepest;
    EXPECT_EQ(copy, *deepest);
    for (const std::size_t levels : {kJsonDepthLimit + 1, std::size_t{80'000}}) {
      Result<Json, std::string> refused = json_parse_strict(nested(levels, open, close));
      ASSERT_FALSE(refused) << levels;
      EXPECT_EQ(refused.error(), "the value nests deeper than 512 levels");
      EXPECT_FALSE(json_parse_strict(nested(levels, open, close), RepeatedKeys::LastWins));
    }
  }
}

std::string many(std::size_t count, std::string_view element, std::string_view open = "[", std::string_view close = "]") {
  std::string text(open);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += element;
    if (open == "{") text += std::to_string(i) + "\":" + std::to_string(i);
  }
  return text + std::string(close);
}

// Exits 0 when both texts read whole within a minute; the alarm ends the child otherwise.
[[noreturn]] void read_within_a_minute(const std::string& array_text, const std::string& object_text) {
  ::alarm(60);
  const Result<Json, std::string> array = json_parse_strict(array_text);
  const Result<Json, std::string> object = json_parse_strict(object_text);
  const bool whole = array && array->size() == 1'000'000 && object && object->size() == 400'000 &&
                     (*object)["k399999"] == 399'999;
  std::exit(whole ? 0 : 1);
}

// The reader's work grows with the text. A million empty objects in one array (3 MB, a page
// socket frame or a setting from another computer): a reader that goes over the parent again at
// each object's end needs a quarter of an hour for them (200,000 took 26 s), a linear one a
// fraction of a second, so the child that parses them is given a generous minute. An object of
// 400,000 members likewise, which an ordered object searched member by member for every key
// (200,000 took 28 s).
TEST(JsonIoDeathTest, LongArraysAndObjectsAreReadInTimeThatGrowsWithTheirLength) {
  const std::string objects = many(1'000'000, "{}");
  const std::string members = many(400'000, "\"k", "{", "}");
  EXPECT_EXIT(read_within_a_minute(objects, members), ::testing::ExitedWithCode(0), "");
}

TEST(JsonIo, RepeatedKeysMayKeepTheirLastValue) {
  Result<Json, std::string> parsed = json_parse_strict(R"({"a": 1, "b": 2, "a": 3})", RepeatedKeys::LastWins);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(json_write_compact(*parsed), R"({"a":3,"b":2})");
  EXPECT_FALSE(json_parse_strict(R"({"a": 1} x)", RepeatedKeys::LastWins));
}

TEST(JsonIo, PrettyWriterKeepsKeyOrderAndEndsWithoutNewline) {
  Json value;
  value["schema_version"] = 3;
  value["library_uuid"] = "x";
  EXPECT_EQ(json_write_pretty(value), "{\n  \"schema_version\": 3,\n  \"library_uuid\": \"x\"\n}");
  EXPECT_EQ(json_write_compact(value), R"({"schema_version":3,"library_uuid":"x"})");
}

}  // namespace
}  // namespace quillory
