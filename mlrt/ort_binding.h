#pragma once
// The inference binding's access to the runtime: the function table and the one environment of
// the process, both taken from the library that passed the probe and kept until the process
// ends.
#include <string>

#include "core/base/result.h"
#include "mlrt/ort_api.h"

namespace quillory {

struct OrtRuntime {
  ort::Api api;
  ort::Env* env;
};

// Fails before the probe has passed, when the library lacks the API version, or when the
// environment cannot be made.
Result<const OrtRuntime*, std::string> ort_runtime();

// The status's message, and the status given back; empty for success (a null status).
std::string ort_status_take(const ort::Api& api, ort::Status* status);

}  // namespace quillory
