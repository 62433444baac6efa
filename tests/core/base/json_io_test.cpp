#include "core/base/json_io.h"

#include <gtest/gtest.h>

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
