#include "mlrt/ort_binding.h"

#include <mutex>
#include <optional>

#include "mlrt/runtime_loader.h"

namespace quillory {

namespace {

Result<OrtRuntime, std::string> make_runtime(const ProbedRuntime& probed) {
  const ort::ApiBase* base = probed.get_api_base();
  const void* const* table = base != nullptr ? base->get_api(ort::kApiVersion) : nullptr;
  if (table == nullptr) {
    return make_unexpected(runtime_load_failure_text(probed.path, "it does not offer the C API version " +
                                                                      std::to_string(ort::kApiVersion)));
  }
  const ort::Api api(table);
  ort::Env* env = nullptr;
  std::string failed = ort_status_take(api, api.get<ort::Slot::CreateEnv>()(ort::LoggingLevel::Error, "quillory", &env));
  if (!failed.empty()) return make_unexpected("the ONNX Runtime environment could not be created: " + failed);
  return OrtRuntime{api, env};
}

}  // namespace

std::string ort_status_take(const ort::Api& api, ort::Status* status) {
  if (status == nullptr) return {};
  const char* message = api.get<ort::Slot::GetErrorMessage>()(status);
  std::string text = message != nullptr ? message : "unknown ONNX Runtime error";
  api.get<ort::Slot::ReleaseStatus>()(status);
  return text;
}

Result<const OrtRuntime*, std::string> ort_runtime() {
  static std::mutex mutex;
  static std::optional<OrtRuntime> runtime;
  std::lock_guard guard(mutex);
  if (runtime) return &*runtime;
  const ProbedRuntime* probed = probed_runtime_library();
  if (probed == nullptr) return make_unexpected(std::string("the ONNX Runtime library has not been loaded"));
  auto made = make_runtime(*probed);
  if (!made) return make_unexpected(std::move(made.error()));
  runtime = *made;
  return &*runtime;
}

}  // namespace quillory
