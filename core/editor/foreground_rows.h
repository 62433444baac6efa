#pragma once
// Rows of an image worked on the foreground compute pool, helped by the helper pool, each row by
// exactly one thread.
#include <cstddef>
#include <memory>

#include "core/compute/compute_pools.h"
#include "core/editor/render_stop.h"

namespace quillory {

// Calls row(y) for every y in [0, rows) and returns when all are done; once the stop is raised
// the remaining rows are skipped (the caller then discards the image).
template <class Row>
void foreground_rows(std::size_t rows, RenderStop stop, Row&& row) {
  if (rows == 0) return;
  // Cloned under the pools' read lock, which is let go before the pass: a resize meanwhile
  // leaves this pass its pool.
  std::shared_ptr<ThreadPool> pool, helpers;
  {
    const auto pools = compute_pools_read();
    pool = pools.foreground();
    helpers = pools.helpers();
  }
  pool->parallel_for(
      0, rows,
      [&](std::size_t y) {
        if (!render_stopped(stop)) row(y);
      },
      helpers.get());
}

}  // namespace quillory
