#pragma once
// One run of a single-input model, read back as the shape and floats of its first declared
// output, after the checks every such runner makes: the model declares outputs, each with a
// name, the run returned the first, and its shape is plausible. Errors are plain messages.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "mlrt/session.h"

namespace quillory {

struct ModelOutput {
  std::vector<std::int64_t> shape;
  std::vector<float> values;
};

// The caller keeps the session to itself until this returns.
Result<ModelOutput, std::string> session_run_first_output(InferenceSession& session, std::span<const std::int64_t> shape,
                                                          std::span<const float> values);

}  // namespace quillory
