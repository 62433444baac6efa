#include "core/base/percent_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillory {
namespace {

TEST(PercentDecode, DecodesTwoHexDigitEscapesKeepsOtherPercentSignsAndRefusesNul) {
  struct Case {
    std::string encoded;
    std::optional<std::string> decoded;
  };
  const Case cases[] = {
      {"%2Fhome%2fa%20b", std::string("/home/a b")},
      {"a+b", std::string("a+b")},                 // "+" is no space here
      {"%252e", std::string("%2e")},               // decoded once
      {"100%", std::string("100%")},               // cut short
      {"%4", std::string("%4")},
      {"%zz%4g", std::string("%zz%4g")},
      {"%%41", std::string("%A")},
      {"%FF", std::string("\xFF")},                // bytes, not text
      {"photo.jpg%00.txt", std::nullopt},
      {"%00", std::nullopt},
      {"", std::string()},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode(c.encoded), c.decoded) << c.encoded;
}

}  // namespace
}  // namespace quillory
