#include "core/decode/decode_threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/compute/compute_pools.h"
#include "platform/threads.h"

namespace quillory {
namespace {

// The pools whose threads worked a row loop started on `pool` (a name's prefix up to its
// number; "" for a thread of no pool).
std::set<std::string> pools_that_worked_rows(ThreadPool* pool) {
  std::mutex mutex;
  std::set<std::string> prefixes;
  const auto rows = [&] {
    decode_parallel_for(0, 64, [&](std::size_t) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::string& name = platform::current_thread_name();
      std::lock_guard lock(mutex);
      prefixes.insert(name.rfind("quillory-", 0) == 0 ? name.substr(0, name.find_last_not_of("0123456789") + 1) : "");
    });
  };
  if (pool == nullptr) {
    rows();
  } else {
    std::promise<void> done;
    pool->submit([&] {
      rows();
      done.set_value();
    });
    done.get_future().wait();
  }
  return prefixes;
}

TEST(DecodeParallelFor, HelpersJoinTheForegroundAndBackgroundButNeverAnImportThreadsRows) {
  std::shared_ptr<ThreadPool> background, imports;
  {
    const auto pools = compute_pools_read();
    background = pools.background();
    imports = pools.import_pool();
  }
  const std::set<std::string> from_test = pools_that_worked_rows(nullptr);
  EXPECT_TRUE(from_test.count("quillory-help-")) << "no helper took a row";
  EXPECT_FALSE(from_test.count("quillory-imp-"));

  const std::set<std::string> from_background = pools_that_worked_rows(background.get());
  EXPECT_TRUE(from_background.count("quillory-help-")) << "no helper took a row";
  EXPECT_FALSE(from_background.count("quillory-imp-"));

  EXPECT_EQ(pools_that_worked_rows(imports.get()), std::set<std::string>{"quillory-imp-"});
}

}  // namespace
}  // namespace quillory
