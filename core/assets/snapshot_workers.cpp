#include "core/assets/snapshot_workers.h"

#include <system_error>
#include <thread>

namespace quillory {

void run_on_threads(std::size_t count, const std::function<void(std::size_t)>& job) {
  if (count == 0) return;
  std::vector<std::size_t> left;
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 1; i < count; ++i) {
      try {
        threads.emplace_back(job, i);
      } catch (const std::system_error&) {
        left.push_back(i);
      }
    }
    job(0);
  }
  for (const std::size_t i : left) job(i);
}

}  // namespace quillory
