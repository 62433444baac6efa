#pragma once
// One read of the catalogue shared among several pooled connections that see the same snapshot.
#include <cstddef>
#include <functional>
#include <vector>

#include "core/db/pool.h"

namespace quillory {

// Up to `wanted` connections beside the caller's, each with a read transaction begun whose mark
// (`read`, on that connection) equals the caller's `expected`; fewer when the pool has none free
// at once, or when a change landed between the snapshots begun.
template <class Mark, class ReadMark>
std::vector<db::PooledConnection> snapshot_connections(const db::Pool& pool, std::size_t wanted,
                                                       const Mark& expected, const ReadMark& read) {
  std::vector<db::PooledConnection> extra;
  for (std::size_t i = 0; i < wanted; ++i) {
    auto taken = pool.acquire_now();
    if (!taken || !(*taken)->execute("BEGIN")) break;
    auto seen = read(**taken);
    if (!seen || !(*seen == expected)) break;
    extra.push_back(std::move(*taken));
  }
  return extra;
}

// Runs job(i) for every i below `count`: 0 on the caller, each other on a thread of its own, or
// on the caller when a thread cannot be had.
void run_on_threads(std::size_t count, const std::function<void(std::size_t)>& job);

}  // namespace quillory
