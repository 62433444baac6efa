#include "core/base/content_hash.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <vector>

namespace quillory {
namespace {

const std::string kHex = "0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9";

TEST(ContentHash, HexRoundTripsInLowerCaseAndAcceptsUpperCase) {
  const auto hash = ContentHash::from_hex(kHex);
  ASSERT_TRUE(hash);
  EXPECT_EQ(hash->bytes()[0], 0x0a);
  EXPECT_EQ(hash->bytes()[31], 0xf9);
  EXPECT_EQ(hash->to_hex(), kHex);

  std::string upper = kHex;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ContentHash::from_hex(upper), hash);
}

TEST(ContentHash, RefusesAnythingButSixtyFourHexDigits) {
  for (const std::string& bad : {std::string(), kHex.substr(1), kHex + "0", kHex.substr(1) + "g",
                                 " " + kHex.substr(1), kHex.substr(0, 63) + "-"}) {
    EXPECT_FALSE(ContentHash::from_hex(bad)) << bad;
  }
}

TEST(ContentHash, BlobMustHoldExactlyThirtyTwoBytes) {
  const std::vector<std::uint8_t> blob(32, 0xab);
  const auto hash = ContentHash::from_bytes(blob);
  ASSERT_TRUE(hash);
  std::string expected;
  for (int i = 0; i < 32; ++i) expected += "ab";
  EXPECT_EQ(hash->to_hex(), expected);
  EXPECT_FALSE(ContentHash::from_bytes(std::vector<std::uint8_t>(31, 0)));
  EXPECT_FALSE(ContentHash::from_bytes(std::vector<std::uint8_t>(33, 0)));
}

TEST(ContentHash, OrdersByBytes) {
  const auto low = *ContentHash::from_hex(std::string(63, '0') + "1");
  const auto high = *ContentHash::from_hex("1" + std::string(63, '0'));
  EXPECT_LT(low, high);
  EXPECT_EQ(std::set<ContentHash>({high, low, high}).size(), 2u);
}

}  // namespace
}  // namespace quillory
