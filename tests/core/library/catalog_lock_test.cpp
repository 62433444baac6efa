#include "core/library/catalog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::TempDir;

// Whether a fresh descriptor of the lock file (as another process would have) can lock it.
bool lockable_from_outside(const std::filesystem::path& dir) {
  const int fd = ::open((dir / "catalog.lock").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return locked;
}

TEST(CatalogLock, HoldersInThisProcessShareTheLockUntilTheLastLetsGo) {
  TempDir tmp;
  const auto dir = tmp / "libraries" / "id";
  auto first = catalog_lock_take(dir);
  ASSERT_TRUE(first) << first.error().message();
  auto second = catalog_lock_take(dir);
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_FALSE(lockable_from_outside(dir));

  first->reset();
  EXPECT_FALSE(lockable_from_outside(dir));
  second->reset();
  EXPECT_TRUE(lockable_from_outside(dir));

  auto again = catalog_lock_take(dir);
  EXPECT_TRUE(again);
}

TEST(CatalogLock, ALockHeldElsewhereIsRefusedWithAClearText) {
  TempDir tmp;
  std::filesystem::create_directories(tmp.path());
  const int other = ::open((tmp / "catalog.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

  auto refused = catalog_lock_take(tmp.path());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "io error at " + (tmp / "catalog.lock").string() +
                ": the library is already open in another instance of the program");
  ::close(other);
  EXPECT_TRUE(catalog_lock_take(tmp.path()));
}

}  // namespace
}  // namespace quillory
