#pragma once
// The frame of every machine-learning pass over a library: the kind's cancel flag, the turn of
// background work, the library's machine-learning lease, and, when the library folder went away
// during the pass, a wait for it and the pass once more.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/state/job_kind.h"
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/library/ml_jobs.h"

namespace quillory {

class LibraryState;
struct Library;

// The pass gets the held lease and its cancel flag and returns the items it finished.
using MlPass = std::function<asio::awaitable<Result<std::uint32_t, std::string>>(const MlJobGuard&, CancelFlag)>;

// The total of every run of the pass (saturating), or the first error text. Another computer's
// lease and a cancel before the pass starts end the call with the total so far, without error.
asio::awaitable<Result<std::uint32_t, std::string>> ml_job_run(LibraryState& state, std::shared_ptr<Library> library,
                                                               JobKind kind, MlPass pass);

}  // namespace quillory
