// The export boundary's guard and error-buffer rule.
#include "rawlink/boundary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace quillory::rawlink {
namespace {

TEST(RawlinkBoundary, OutcomesAndCaughtFailuresBecomeStatusesAndTexts) {
  struct Case {
    std::function<Outcome()> work;
    std::int32_t status;
    std::string text;
  };
  const Case cases[] = {
      {[]() -> Outcome { return {}; }, 0, "untouched"},
      {[]() -> Outcome { return tl::make_unexpected(std::string("handled")); }, -1, "handled"},
      {[]() -> Outcome { return tl::make_unexpected(Failure("image data cut short", true)); }, -4,
       "image data cut short"},
      {[]() -> Outcome { throw std::runtime_error("decoder aborted"); }, -2,
       "panic in rawlink: decoder aborted"},
      {[]() -> Outcome { throw "fixed text"; }, -2, "panic in rawlink: fixed text"},
      {[]() -> Outcome { throw std::string("owned text"); }, -2, "panic in rawlink: owned text"},
      {[]() -> Outcome { throw 42; }, -2, "panic in rawlink: opaque panic payload"},
  };
  for (const Case& c : cases) {
    char err[64];
    std::strcpy(err, "untouched");
    EXPECT_EQ(guarded(err, sizeof err, c.work), c.status);
    EXPECT_EQ(std::string(err), c.text);
  }
}

TEST(RawlinkBoundary, TextsAreCutByBytesAndAlwaysTerminated) {
  char err[8];
  std::memset(err, 'x', sizeof err);
  write_error(err, 4, "\xC3\xA9\xC3\xA9");  // two e-acutes; the cut falls inside the second
  EXPECT_EQ(std::string(err), "\xC3\xA9\xC3");
  EXPECT_EQ(err[4], 'x');
  std::memset(err, 'x', sizeof err);
  write_error(err, 0, "text");
  write_error(nullptr, 8, "text");
  EXPECT_EQ(err[0], 'x');
}

}  // namespace
}  // namespace quillory::rawlink
