#include "core/observability/log_filter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace quillory {
namespace {

struct Expect {
  LogLevel level;
  const char* target;
  bool enabled;
};

struct FilterCase {
  const char* directives;
  std::vector<Expect> expects;
};

TEST(LogFilter, DefaultWritesInfoAndAboveFromEveryModule) {
  const LogFilter filter = LogFilter::info_default();
  EXPECT_FALSE(filter.enabled(LogLevel::Debug, "quillory::library"));
  EXPECT_FALSE(filter.enabled(LogLevel::Trace, "panic"));
  EXPECT_TRUE(filter.enabled(LogLevel::Info, "quillory::library"));
  EXPECT_TRUE(filter.enabled(LogLevel::Warn, "anything"));
  EXPECT_TRUE(filter.enabled(LogLevel::Error, "panic"));
}

TEST(LogFilter, DirectivesSelectLevelsByModule) {
  const std::vector<FilterCase> cases = {
      {"debug", {{LogLevel::Debug, "x", true}, {LogLevel::Trace, "x", false}}},
      {"WARN", {{LogLevel::Info, "x", false}, {LogLevel::Warn, "x", true}}},
      {"off", {{LogLevel::Error, "x", false}}},
      // A module directive alone: that module only, at every level.
      {"quillory::library",
       {{LogLevel::Trace, "quillory::library", true},
        {LogLevel::Trace, "quillory::library::lease", true},
        {LogLevel::Error, "quillory::compute", false},
        {LogLevel::Error, "quillory::libraryx", false}}},
      // The most specific directive wins, whatever their order.
      {"quillory::library::lease=error, warn ,quillory::library=debug",
       {{LogLevel::Debug, "quillory::library", true},
        {LogLevel::Warn, "quillory::library::lease", false},
        {LogLevel::Error, "quillory::library::lease", true},
        {LogLevel::Info, "quillory::compute", false},
        {LogLevel::Warn, "quillory::compute", true}}},
      // A later directive for the same module replaces the earlier.
      {"info,panic=off,panic=trace", {{LogLevel::Trace, "panic", true}}},
  };
  for (const FilterCase& c : cases) {
    const auto filter = LogFilter::parse(c.directives);
    ASSERT_TRUE(filter.has_value()) << c.directives;
    for (const Expect& e : c.expects) {
      EXPECT_EQ(filter->enabled(e.level, e.target), e.enabled)
          << c.directives << " level " << static_cast<int>(e.level) << " target " << e.target;
    }
  }
}

TEST(LogFilter, MalformedDirectivesDoNotParse) {
  for (const char* text : {"", " , ", "quillory=loud", "=debug", "quillory=", "a b=info", "[span]=debug"}) {
    EXPECT_FALSE(LogFilter::parse(text).has_value()) << '"' << text << '"';
  }
}

TEST(LogFilter, EnvironmentReplacesTheDefaultOnlyWhenItParses) {
  ::setenv(kLogFilterVariable, "quillory::library=debug", 1);
  LogFilter filter = log_filter_from_env();
  EXPECT_TRUE(filter.enabled(LogLevel::Debug, "quillory::library"));
  EXPECT_FALSE(filter.enabled(LogLevel::Info, "quillory::compute"));

  ::setenv(kLogFilterVariable, "quillory=loud", 1);
  filter = log_filter_from_env();
  EXPECT_FALSE(filter.enabled(LogLevel::Debug, "quillory::library"));
  EXPECT_TRUE(filter.enabled(LogLevel::Info, "quillory::compute"));

  ::unsetenv(kLogFilterVariable);
  filter = log_filter_from_env();
  EXPECT_FALSE(filter.enabled(LogLevel::Debug, "x"));
  EXPECT_TRUE(filter.enabled(LogLevel::Warn, "x"));
}

}  // namespace
}  // namespace quillory
