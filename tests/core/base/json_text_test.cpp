#include "core/base/json_text.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace quillory {
namespace {

// Every value kind the writer takes, nested, against the tree written by the compact writer:
// texts that need escapes, control bytes, multi-byte and invalid UTF-8, integer extremes.
TEST(JsonText, WritesTheBytesOfTheCompactWriter) {
  const std::string texts[] = {"",
                               "plain/path-512.webp",
                               "quote \" and backslash \\",
                               "controls \b\f\n\r\t \x01\x1f and \x7f",
                               "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xb7",
                               "invalid \xff\xfe bytes \xc3",
                               "overlong \xc0\xaf"};
  JsonTextWriter out;
  Json tree = Json::object();
  out.begin_object();
  out.key("texts");
  out.begin_array();
  Json list = Json::array();
  for (const std::string& text : texts) {
    out.value(text);
    list.push_back(text);
  }
  out.end_array();
  tree["texts"] = list;
  out.member("min", std::numeric_limits<std::int64_t>::min());
  tree["min"] = std::numeric_limits<std::int64_t>::min();
  out.member("max", std::numeric_limits<std::uint64_t>::max());
  tree["max"] = std::numeric_limits<std::uint64_t>::max();
  out.member("narrow", std::uint32_t{4032});
  tree["narrow"] = std::uint32_t{4032};
  out.member("none", std::optional<std::uint32_t>());
  tree["none"] = nullptr;
  out.member("some", std::optional<std::int64_t>(-5));
  tree["some"] = -5;
  out.member("flags", true);
  tree["flags"] = true;
  out.member("off", false);
  tree["off"] = false;
  out.key("\"odd\nkey");
  out.begin_object();
  out.end_object();
  tree["\"odd\nkey"] = Json::object();
  out.key("empty");
  out.begin_array();
  out.end_array();
  tree["empty"] = Json::array();
  out.end_object();
  EXPECT_EQ(out.take(), json_write_compact(tree));
  EXPECT_EQ(out.take(), "");
}

}  // namespace
}  // namespace quillory
