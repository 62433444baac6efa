#pragma once
// Running a machine-learning job of the library: one at a time, under the library's lease, and
// the coded error when another computer holds it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/state/job_kind.h"
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/library/ml_jobs.h"

namespace quillory {

// The frame of every machine-learning pass over a library: the kind's cancel flag, the turn of
// background work, the library's machine-learning lease, and, when the library folder went away
// during the pass, a wait for it and the pass once more.
class LibraryState;
struct Library;

// The pass gets the held lease and its cancel flag and returns the items it finished.
using MlPass = std::function<asio::awaitable<Result<std::uint32_t, std::string>>(const MlJobGuard&, CancelFlag)>;

// The total of every run of the pass (saturating), or the first error text. Another computer's
// lease and a cancel before the pass starts end the call with the total so far, without error.
asio::awaitable<Result<std::uint32_t, std::string>> ml_job_run(LibraryState& state, std::shared_ptr<Library> library,
                                                               JobKind kind, MlPass pass);

// The coded error of a machine-learning command while another computer holds the library's
// lease: {"code":"ml_running_elsewhere","device":name} as compact JSON, so the page can branch on it.
std::string ml_running_elsewhere_error(const std::string& device);

}  // namespace quillory
