#pragma once
// One face pass: the clusterer seeded with every face whose person is known, the face runners
// from the model cache, and the scan job over the pending photos. The pass frame around it makes
// sure one face pass of this process runs at a time and runs it under the machine-learning job
// runner.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/jobs/background_activity.h"
#include "core/jobs/cancel_flag.h"

namespace quillory {

class LibraryState;
struct Library;

asio::awaitable<Result<std::uint32_t, std::string>> face_pipeline_run(std::shared_ptr<Library> library,
                                                                      std::shared_ptr<const BackgroundActivity> activity,
                                                                      CancelFlag cancel);

// What a rescan does before its first pass; empty for a plain scan.
using FacePassPreparation = std::function<asio::awaitable<Status<std::string>>(std::shared_ptr<Library>)>;

// The photos finished; 0 at once when a face pass of this process runs already.
asio::awaitable<Result<std::uint32_t, std::string>> face_pass_run(LibraryState& state, FacePassPreparation prepare);

}  // namespace quillory
