#include "platform/system_info.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillory::platform {
namespace {

TEST(HostName, TakesTheFirstReadableValidNameElseLocalHost) {
  using Candidates = std::vector<std::optional<std::string>>;
  const std::string not_utf8 = "nas\xff";
  const struct {
    Candidates candidates;
    std::string expected;
  } cases[] = {
      {{"studio-pc", "other"}, "studio-pc"},
      {{std::nullopt, "backup-name"}, "backup-name"},
      {{not_utf8, "backup-name"}, "backup-name"},
      {{"", "backup-name"}, "backup-name"},
      {{not_utf8, std::nullopt}, "LocalHost"},
      {{std::nullopt, std::nullopt}, "LocalHost"},
      {{"ordinateur-équipe"}, "ordinateur-équipe"},
  };
  for (const auto& c : cases) EXPECT_EQ(first_usable_host_name(c.candidates), c.expected);
}

TEST(HostName, ThisComputerHasAName) { EXPECT_FALSE(computer_name().empty()); }

}  // namespace
}  // namespace quillory::platform
