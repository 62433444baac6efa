/*
 * Checks the text keys that give items a place in a list, ordered by plain string comparison. A
 * key is an integer part, whose first letter sets its length, and an optional fraction, in the
 * digits 0-9, A-Z, a-z. Tables fix the exact key between two bounds, first plain and then with a
 * four-digit suffix from a device id. Later tests cover the ends of the range, validity and long
 * runs of insertions by two devices.
 */
#include "core/albums/position_key.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quillory {
namespace {

using Bound = std::optional<std::string>;

// The view points into the bound, which must outlive the call that uses it.
std::optional<std::string_view> view(const Bound& bound) {
  return bound ? std::optional<std::string_view>(*bound) : std::nullopt;
}

// The letters z and A take 26 digits, the longest integer parts; b takes two, a and Z take one.
const std::string kLargest = "z" + std::string(26, 'z');
const std::string kSmallest = "A" + std::string(26, '0');
// First bytes 10 20 30 40: the suffix HXn4.
const Uuid kDevice = *Uuid::parse("10203040-0000-4000-8000-000000000000");

struct Between {
  Bound lower, upper;
  std::string expected;
};

TEST(PositionKey, KeysBetweenBounds) {
  // V is digit 31, half of 62, so a0 and a1 give a0V; a whole step wins where one fits, as in a0
  // .. a2. Reversed or equal bounds answer as if there were no upper one, and the malformed a00 as
  // if there were no lower one.
  const Between cases[] = {
      {{}, {}, "a0"},
      {"a0", {}, "a1"},
      {"az", {}, "b00"},
      {"Zz", {}, "a0"},
      {kLargest, {}, kLargest + "V"},
      {{}, "a0", "Zz"},
      {{}, "b00", "az"},
      {{}, "a0V", "a0"},
      {"a0", "a1", "a0V"},
      {"a0", "a2", "a1"},
      {"a0", "a0V", "a0G"},
      {"a0V", "a0W", "a0VV"},
      {"a0V", "a1", "a0l"},
      {"a0U", "a0V1", "a0V"},
      {"az", "b00", "azV"},
      {"a1", "a0", "a2"},
      {"a1", "a1", "a2"},
      {"a00", {}, "a0"},
      {"e00042", {}, "e00043"},
      {{}, "e00000", "dzzzz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fractional_key_between(view(c.lower), view(c.upper)), c.expected)
        << c.lower.value_or("none") << " .. " << c.upper.value_or("none");
  }
}

TEST(PositionKey, KeysBetweenBoundsWithTheDeviceSuffix) {
  // Adding the suffix can reach the upper bound: between a0HXn4 and a1HXn4 the plain key is a1,
  // and a1HXn4 is not below the bound. The gap from a1 to a1HXn4 is split instead; H is digit 17,
  // so the middle is a19 and the key a19HXn4.
  const Between cases[] = {
      {{}, {}, "a0HXn4"},
      {"a0HXn4", {}, "a1HXn4"},
      {"a1HXn4", {}, "a2HXn4"},
      {"azHXn4", {}, "b00HXn4"},
      {"a0HXn4", "a1HXn4", "a19HXn4"},
      {{}, "a0HXn4", "a09HXn4"},
      {"a0V", "a0V1", "a0V0VHXn4"},
      {"e00041", "e00042", "e00041VHXn4"},
      {"a0HXn4", "a0HXn4", "a1HXn4"},
      {"", {}, "a0HXn4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_between_with_suffix(view(c.lower), view(c.upper), kDevice), c.expected)
        << c.lower.value_or("none") << " .. " << c.upper.value_or("none");
  }
}

TEST(PositionKey, SuffixesNeverHoldAZero) {
  // These values fit digit (byte mod 61) + 1: 0x10 is 16, giving digit 17, H; 0xff is 255,
  // remainder 11, giving digit 12, C. A suffix ending in 0 would make the key invalid.
  EXPECT_EQ(std::string(device_key_suffix({0x10, 0x20, 0x30, 0x40}).data(), 4), "HXn4");
  EXPECT_EQ(std::string(device_key_suffix({0x00, 0x3d, 0x7a, 0xff}).data(), 4), "111C");
  EXPECT_EQ(std::string(device_key_suffix({0xff, 0xfe, 0x80, 0x3c}).data(), 4), "CB7z");
  for (int b = 0; b < 256; ++b) {
    const auto s = device_key_suffix({static_cast<std::uint8_t>(b), 0, 0, 0});
    EXPECT_NE(s[0], '0') << b;
  }
}

TEST(PositionKey, IntegerPartsStopAtBothEnds) {
  EXPECT_EQ(fractional_increment_integer(kLargest), std::nullopt);
  EXPECT_EQ(fractional_decrement_integer(kSmallest), std::nullopt);
  EXPECT_EQ(fractional_increment_integer("Zz"), "a0");
  EXPECT_EQ(fractional_decrement_integer("a0"), "Zz");
  EXPECT_EQ(fractional_increment_integer("Yzz"), "Z0");
  EXPECT_EQ(fractional_decrement_integer("Z0"), "Yzz");
  EXPECT_EQ(fractional_increment_integer(kSmallest), "A" + std::string(25, '0') + "1");
  // Below the smallest integer part nothing fits: the answer comes right after it, and the
  // suffixed form does not loop.
  EXPECT_GT(fractional_key_between(std::nullopt, kSmallest), kSmallest);
  const std::string key = key_between_with_suffix(std::nullopt, kSmallest, kDevice);
  EXPECT_GT(key, kSmallest);
  EXPECT_TRUE(fractional_key_is_valid(key));
}

TEST(PositionKey, ValidityRules) {
  for (const char* good : {"a0", "Zz", "a0V", "e00000", "b00", "A00000000000000000000000000"}) {
    EXPECT_TRUE(fractional_key_is_valid(good)) << good;
  }
  // The integer part must be complete, so b0 is too short while b00 is whole. A fraction must not
  // end in 0, which rules out a00 and a0V0.
  for (const char* bad : {"", "0a", "a", "b0", "a00", "a0-", "a0V0", "Z", "é0"}) {
    EXPECT_FALSE(fractional_key_is_valid(bad)) << bad;
  }
}

// Keys made by inserting at random places, on two computers, always stay strictly ordered,
// valid and distinct, including near both ends of the integer range and with long fractions.
TEST(PositionKey, RandomInsertionsKeepAStrictOrder) {
  std::mt19937 random(7);
  const Uuid devices[] = {kDevice, *Uuid::parse("ffee8040-0000-4000-8000-000000000000")};
  // The starts are tight: no integer part above kLargest, only fractions below kSmallest + "1",
  // and a long run of z to get past.
  for (const std::vector<std::string>& start :
       {std::vector<std::string>{}, {kLargest}, {kSmallest + "1"}, {"a0", "a0" + std::string(300, 'z') + "1"}}) {
    std::vector<std::string> keys = start;
    for (int round = 0; round < 400; ++round) {
      const std::size_t at = random() % (keys.size() + 1);
      const Uuid& device = devices[random() % 2];
      const auto lower = at == 0 ? std::nullopt : std::optional<std::string_view>(keys[at - 1]);
      const auto upper = at == keys.size() ? std::nullopt : std::optional<std::string_view>(keys[at]);
      std::string key = key_between_with_suffix(lower, upper, device);
      // Checking the two neighbours is enough: the list was in strict order before, so it stays so
      // and no key repeats.
      ASSERT_TRUE(fractional_key_is_valid(key)) << key;
      if (lower) {
        ASSERT_GT(key, *lower);
      }
      if (upper) {
        ASSERT_LT(key, *upper);
      }
      // lower and upper are views into keys, so they must not be used once this insert has moved
      // the strings.
      keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), std::move(key));
    }
  }
}

// The same place on two computers gives two different keys, both in the gap.
TEST(PositionKey, TwoComputersNeverCollide) {
  // The first bytes of this id give the suffix Cu74, so with no bounds the two keys are a0HXn4 and
  // a0Cu74.
  const Uuid other = *Uuid::parse("ffee8040-0000-4000-8000-000000000000");
  for (const auto& [lower, upper] : std::vector<std::pair<Bound, Bound>>{
           {{}, {}}, {"a0HXn4", {}}, {{}, "a0HXn4"}, {"a0HXn4", "a1HXn4"}, {"a0HXn4", "a0HXn5"}}) {
    const std::string mine = key_between_with_suffix(view(lower), view(upper), kDevice);
    const std::string theirs = key_between_with_suffix(view(lower), view(upper), other);
    EXPECT_NE(mine, theirs);
  }
}

}  // namespace
}  // namespace quillory
