#include "platform/dirs.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "tests/support/scoped_env.h"

namespace quillory::platform {
namespace {

using testing::ScopedEnv;

TEST(Dirs, XdgVariablesWinWhenAbsolute) {
  ScopedEnv env;
  env.set("HOME", "/home/someone");
  env.set("XDG_CONFIG_HOME", "/cfg");
  env.set("XDG_DATA_HOME", "/data");
  env.set("XDG_CACHE_HOME", "/cache");
  EXPECT_EQ(home_dir(), std::filesystem::path("/home/someone"));
  EXPECT_EQ(user_config_base_dir(), std::filesystem::path("/cfg"));
  EXPECT_EQ(local_data_base_dir(), std::filesystem::path("/data"));
  EXPECT_EQ(cache_base_dir(), std::filesystem::path("/cache"));
}

TEST(Dirs, UnsetEmptyOrRelativeXdgVariablesFallBackToHome) {
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("rel/dir")}) {
    ScopedEnv env;
    env.set("HOME", "/home/someone");
    env.set("XDG_CONFIG_HOME", value);
    env.set("XDG_DATA_HOME", value);
    env.set("XDG_CACHE_HOME", value);
    EXPECT_EQ(user_config_base_dir(), std::filesystem::path("/home/someone/.config"));
    EXPECT_EQ(local_data_base_dir(), std::filesystem::path("/home/someone/.local/share"));
    EXPECT_EQ(cache_base_dir(), std::filesystem::path("/home/someone/.cache"));
  }
}

TEST(Dirs, HomeFallsBackToThePasswordDatabase) {
  const passwd* entry = getpwuid(getuid());
  if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] == '\0') {
    GTEST_SKIP() << "this user has no home folder in the password database";
  }
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnv env;
    env.set("HOME", value);
    EXPECT_EQ(home_dir(), std::filesystem::path(entry->pw_dir));
  }
}

}  // namespace
}  // namespace quillory::platform
