#pragma once
// Finding and proving the ONNX Runtime library before any model loads. The library that passed
// the probe is kept for the rest of the process, and it is the one the inference binding uses:
// the choice is held in a process-wide once-set value, never written into the environment
// (changing the environment while other threads read it is undefined behaviour).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/ort_api.h"
#include "platform/dynlib.h"

namespace quillory {

// The variable a user sets to name the library; read, never written.
inline constexpr std::string_view kRuntimePathVariable = "QUILLORY_ONNXRUNTIME_PATH";

// Beginning of every text about a library that would not load.
inline constexpr std::string_view kRuntimeLoadFailurePrefix = "Quillory could not load the ONNX Runtime library";

struct RuntimeCandidates {
  std::optional<std::string> variable;                 // the variable's value when set
  std::optional<std::filesystem::path> program_folder;  // none when unknown
  std::filesystem::path in_store;                       // the set's copy
};

enum class RuntimeChoice { Variable, BesideProgram, Store };

struct RuntimeChosen {
  RuntimeChoice choice;
  std::filesystem::path path;  // the file to load
};

// The candidates of the running process for a set.
RuntimeCandidates runtime_candidates(const ModelSet& set);
// The first candidate that exists (the variable alone when set), or the not-found text with
// the hint.
Result<RuntimeChosen, std::string> runtime_library_candidate(const RuntimeCandidates& candidates);

// Makes sure a runtime library is usable: chooses, and probes while none has passed yet.
Status<std::string> ensure_onnx_runtime(const ModelSet& set);

// The library that passed the probe, and its path; none before the first success.
struct ProbedRuntime {
  std::filesystem::path path;
  ort::GetApiBaseFn get_api_base;
};
const ProbedRuntime* probed_runtime_library();

// Loads the library and resolves the symbol; a missing symbol unloads it again.
struct LoadedSymbol {
  platform::DynamicLibrary library;
  void* address;
};
Result<LoadedSymbol, std::string> load_library_symbol(const std::filesystem::path& path, const char* symbol);

std::string runtime_load_failure_text(const std::filesystem::path& path, const std::string& error);
// The text, with the set-up hint after it when it concerns the runtime and is not already a
// load-failure text.
std::string onnx_runtime_error_hint(std::string text);

// The inference binding's access to the runtime: the function table and the one environment of
// the process, both taken from the library that passed the probe and kept until the process
// ends.
struct OrtRuntime {
  ort::Api api;
  ort::Env* env;
};

// Fails before the probe has passed, when the library lacks the API version, or when the
// environment cannot be made.
Result<const OrtRuntime*, std::string> ort_runtime();

// Puts what the runtime reads from the process's environment there (its telemetry opt-out): once,
// when the program starts and before it starts any thread, since writing the environment while
// other threads read it (the pools, curl, the children's spawns) is undefined behaviour. The
// runtime reads it when its first environment is made.
void onnx_runtime_environment_set();

// The status's message, and the status given back; empty for success (a null status).
std::string ort_status_take(const ort::Api& api, ort::Status* status);

}  // namespace quillory
