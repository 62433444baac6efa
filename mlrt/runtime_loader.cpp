#include "mlrt/runtime_loader.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "core/base/ascii.h"
#include "core/base/path_text.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/model_store.h"

namespace quillory {

namespace {

std::atomic<const ProbedRuntime*> g_probed{nullptr};

bool exists_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// The file the probe and the binding load for the choice: a relative variable is taken from
// the program's folder when a file is there.
std::filesystem::path load_path(const RuntimeChosen& chosen, const RuntimeCandidates& candidates) {
  if (chosen.choice != RuntimeChoice::Variable || chosen.path.is_absolute() || !candidates.program_folder) {
    return chosen.path;
  }
  const std::filesystem::path beside = *candidates.program_folder / chosen.path;
  return exists_quietly(beside) ? beside : chosen.path;
}

Status<std::string> probe(const std::filesystem::path& path) {
  auto loaded = load_library_symbol(path, "OrtGetApiBase");
  if (!loaded) return make_unexpected(std::move(loaded.error()));
  auto* probed = new ProbedRuntime{path, reinterpret_cast<ort::GetApiBaseFn>(loaded->address)};
  const ProbedRuntime* expected = nullptr;
  if (!g_probed.compare_exchange_strong(expected, probed)) {
    delete probed;  // another thread's library won; ours is given back
    std::move(loaded->library).unload();
  }
  return {};
}

}  // namespace

RuntimeCandidates runtime_candidates(const ModelSet& set) {
  RuntimeCandidates candidates;
  const std::string name(kRuntimePathVariable);
  if (const char* value = std::getenv(name.c_str()); value != nullptr) candidates.variable = value;
  if (auto program = platform::executable_path(); program && program->has_parent_path()) {
    candidates.program_folder = program->parent_path();
  }
  candidates.in_store = set.dir / runtime_library_file(set);
  return candidates;
}

Result<RuntimeChosen, std::string> runtime_library_candidate(const RuntimeCandidates& candidates) {
  const std::string file(kRuntimeLibraryName);
  if (candidates.variable) {
    const std::filesystem::path named(*candidates.variable);
    const bool beside = !named.is_absolute() && candidates.program_folder &&
                        exists_quietly(*candidates.program_folder / named);
    if (beside || exists_quietly(named)) return RuntimeChosen{RuntimeChoice::Variable, named};
    return make_unexpected(onnx_runtime_error_hint("the ONNX Runtime library (" + file + ") was not found at " +
                                                   std::string(kRuntimePathVariable) + "=" + *candidates.variable));
  }
  std::optional<std::filesystem::path> beside;
  if (candidates.program_folder) beside = *candidates.program_folder / file;
  if (beside && exists_quietly(*beside)) return RuntimeChosen{RuntimeChoice::BesideProgram, *beside};
  if (exists_quietly(candidates.in_store)) return RuntimeChosen{RuntimeChoice::Store, candidates.in_store};
  const std::string first = beside ? path_text(*beside) : std::string("(the program's folder is unknown)");
  return make_unexpected(onnx_runtime_error_hint(
      "the ONNX Runtime library (" + file + ") was not found. Searched: " + first + " and " +
      path_text(candidates.in_store) +
      ". Use the in-app model download to install it, or place the library at the second path and try again."));
}

Status<std::string> ensure_onnx_runtime(const ModelSet& set) {
  const RuntimeCandidates candidates = runtime_candidates(set);
  auto chosen = runtime_library_candidate(candidates);
  if (!chosen) return make_unexpected(std::move(chosen.error()));
  // The store's copy came from a download (or was put there by hand): only the published library
  // is loaded. A copy named by the variable or beside the program is the user's or packager's.
  // Checked on every call (a remembered digest costs a stat), also once a library is loaded.
  if (chosen->choice == RuntimeChoice::Store && set.runtime) {
    if (auto checked = file_checked(chosen->path, set.runtime->file_sha256); !checked) {
      return make_unexpected(std::move(checked.error()));
    }
  }
  if (g_probed.load() != nullptr) return {};
  return probe(load_path(*chosen, candidates));
}

const ProbedRuntime* probed_runtime_library() { return g_probed.load(); }

Result<LoadedSymbol, std::string> load_library_symbol(const std::filesystem::path& path, const char* symbol) {
  if (path.native().find('\0') != std::string::npos) {
    return make_unexpected(runtime_load_failure_text(path, "the path contains a NUL character"));
  }
  auto library = platform::DynamicLibrary::open(path);
  if (!library) return make_unexpected(runtime_load_failure_text(path, library.error()));
  auto address = library->symbol(symbol);
  if (!address) {
    std::move(*library).unload();
    return make_unexpected(runtime_load_failure_text(path, std::string(symbol) + " is missing: " + address.error()));
  }
  return LoadedSymbol{std::move(*library), *address};
}

std::string runtime_load_failure_text(const std::filesystem::path& path, const std::string& error) {
  return std::string(kRuntimeLoadFailurePrefix) + " at " + path_text(path) + " (" + error + "). " +
         "Use the Linux x64 build of ONNX Runtime 1.30 or newer and make sure the C and C++ runtime libraries "
         "it needs (glibc 2.28 and libstdc++ from GCC 8 or newer) are installed, then restart Quillory.";
}

std::string onnx_runtime_error_hint(std::string text) {
  if (text.starts_with(kRuntimeLoadFailurePrefix)) return text;
  const std::string lower = ascii_lowercase(text);
  if (lower.find("onnxruntime") == std::string::npos) return text;
  const std::string variable(kRuntimePathVariable);
  return text + "\n\nHint: ONNX Runtime must be installed and " + std::string(kRuntimeLibraryName) +
         " discoverable. Set " + variable +
         " to the absolute path of the library before you start Quillory, for example:\n\n\texport " + variable +
         "=/opt/onnxruntime/lib/" + std::string(kRuntimeLibraryName) +
         "\n\nThe variable must be set in the same shell that starts Quillory; the README's set-up section has "
         "the details.";
}

namespace {

// The runtime's own switch for its telemetry, read once when its first environment is created.
constexpr std::string_view kRuntimeTelemetryOptOut = "ORT_DISABLE_TELEMETRY";

}  // namespace

void onnx_runtime_environment_set() { setenv(kRuntimeTelemetryOptOut.data(), "1", 1); }

namespace {

Result<OrtRuntime, std::string> make_runtime(const ProbedRuntime& probed) {
  const ort::ApiBase* base = probed.get_api_base();
  const void* const* table = base != nullptr ? base->get_api(ort::kApiVersion) : nullptr;
  if (table == nullptr) {
    return make_unexpected(runtime_load_failure_text(probed.path, "it does not offer the C API version " +
                                                                      std::to_string(ort::kApiVersion)));
  }
  const ort::Api api(table);
  // The runtime would otherwise keep a device id and queue events about this program (its path,
  // the system, model names, memory) under the user's cache folder for its maker's collector;
  // nothing leaves this computer. Turning its events off through the API keeps what creating the
  // environment already wrote (the id and the process's description), so the runtime's own
  // opt-out, set when the program started, comes first; the API call stops the events of a
  // runtime that does not know it.
  ort::Env* env = nullptr;
  std::string failed = ort_status_take(api, api.get<ort::Slot::CreateEnv>()(ort::LoggingLevel::Error, "quillory", &env));
  if (!failed.empty()) return make_unexpected("the ONNX Runtime environment could not be created: " + failed);
  failed = ort_status_take(api, api.get<ort::Slot::DisableTelemetryEvents>()(env));
  if (!failed.empty()) {
    api.get<ort::Slot::ReleaseEnv>()(env);
    return make_unexpected("the ONNX Runtime's telemetry could not be turned off, so it is not used: " + failed);
  }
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
