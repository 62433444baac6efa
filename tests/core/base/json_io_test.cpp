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

TEST(JsonIo, PrettyWriterKeepsKeyOrderAndEndsWithoutNewline) {
  Json value;
  value["schema_version"] = 3;
  value["library_uuid"] = "x";
  EXPECT_EQ(json_write_pretty(value), "{\n  \"schema_version\": 3,\n  \"library_uuid\": \"x\"\n}");
  EXPECT_EQ(json_write_compact(value), R"({"schema_version":3,"library_uuid":"x"})");
}

}  // namespace
}  // namespace quillory
