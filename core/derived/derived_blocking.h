#pragma once
// How the exchange's passes run: on the blocking pool, because the share may be a slow network
// folder, holding the library for as long as the pass uses it.
#include <memory>
#include <type_traits>
#include <utility>

#include "core/base/result.h"
#include "core/compute/task.h"
#include "core/library/library.h"
#include "core/library/library_error.h"

namespace quillory {

// A blocking job that ended without an answer: Io naming "<derived>".
LibraryError derived_job_lost(const TaskFailure& failure);

// Runs step(library) on the blocking pool: its own outcome, or derived_job_lost. GCC 12 destroys
// some temporaries of a co_await expression twice, so the step should own nothing.
template <class F>
asio::awaitable<std::invoke_result_t<F&, const Library&>> derived_blocking(std::shared_ptr<Library> held, F step) {
  auto job = [library = std::move(held), step = std::move(step)]() mutable { return step(*library); };
  auto ran = co_await run_blocking(std::move(job));
  if (!ran) co_return make_unexpected(derived_job_lost(ran.error()));
  co_return std::move(*ran);
}

}  // namespace quillory
