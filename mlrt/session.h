#pragma once
// The mlrt module: the machine-learning runtime (the ONNX runtime loaded at run time, sessions,
// the model files, their download and checks, the face and subject runners). It uses base,
// platform, observability, compute and editor.
//
// One inference session on the CPU, created from a model file with the threading its runner was
// given, and the values it returns. A session is not safe for two runs at once: each runner
// keeps its own behind a mutex.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/result.h"
#include "mlrt/ort_api.h"
#include "mlrt/runtime_loader.h"

namespace quillory {

struct SessionThreading {
  std::size_t intra_threads = 1;
  bool allow_spinning = false;
  friend bool operator==(const SessionThreading&, const SessionThreading&) = default;
};

struct InferenceError {
  enum class Kind { Inference, InvalidInput };
  Kind kind = Kind::Inference;
  std::string text;
  std::string display() const;

  static InferenceError inference(std::string text) { return {Kind::Inference, std::move(text)}; }
  static InferenceError invalid_input(std::string text) { return {Kind::InvalidInput, std::move(text)}; }
};

// The configuration entries the threading adds, in order.
std::vector<std::pair<std::string, std::string>> session_threading_entries(const SessionThreading& threading);
// Intra-op threads, one inter-op thread, then the entries; stops at the runtime's first refusal.
Status<std::string> session_apply_threading(const OrtRuntime& runtime, ort::SessionOptions* options,
                                            const SessionThreading& threading);

// A float or 64-bit integer tensor handed to a run; the data must outlive the run.
struct TensorInput {
  std::span<const std::int64_t> shape;
  std::variant<std::span<const float>, std::span<const std::int64_t>> data;
};

// A value a run returned; released when dropped.
class OutputValue {
 public:
  OutputValue(const OrtRuntime* runtime, ort::Value* value) : runtime_(runtime), value_(value) {}
  OutputValue(OutputValue&& other) noexcept : runtime_(other.runtime_), value_(std::exchange(other.value_, nullptr)) {}
  OutputValue& operator=(OutputValue&&) = delete;
  ~OutputValue();

  // The tensor's dimensions (a value that is not a tensor fails with the runners' text).
  Result<std::vector<std::int64_t>, std::string> dims(const std::string& name) const;
  // The tensor's element count after the shape checks.
  Result<std::size_t, std::string> tensor_len(const std::string& name) const;
  // The tensor's floats, after the shape checks; a tensor of another element type, or one whose
  // data does not hold the element count of its shape, fails.
  Result<std::span<const float>, std::string> floats(const std::string& name) const;

 private:
  struct TensorFacts {
    std::vector<std::int64_t> dims;
    ort::ElementType element = ort::ElementType::Undefined;
    std::size_t elements = 0;  // as the runtime counts the data it holds
  };
  Result<TensorFacts, std::string> tensor_facts(const std::string& name) const;

  const OrtRuntime* runtime_;
  ort::Value* value_;
};

// `output_tensor_len` of the runners: a tensor's element count, or why it cannot be read.
Result<std::size_t, std::string> output_tensor_len(const std::string& name, const OutputValue& value);

class InferenceSession {
 public:
  // Default options plus the threading; no execution provider, so the CPU runs everything.
  static Result<std::unique_ptr<InferenceSession>, InferenceError> open(const std::filesystem::path& model,
                                                                         const SessionThreading& threading);
  ~InferenceSession();
  InferenceSession(const InferenceSession&) = delete;
  InferenceSession& operator=(const InferenceSession&) = delete;

  const std::vector<std::string>& input_names() const { return inputs_; }
  const std::vector<std::string>& output_names() const { return outputs_; }
  // Whether each declared output is a tensor, in order.
  const std::vector<bool>& outputs_are_tensors() const { return output_tensors_; }

  // The value of one custom entry of the model's metadata, none when the model has no such entry.
  Result<std::optional<std::string>, std::string> custom_metadata(const std::string& key) const;

  // One input per declared input, in order; every declared output comes back, in order.
  Result<std::vector<OutputValue>, InferenceError> run(std::span<const TensorInput> inputs);

 private:
  InferenceSession(const OrtRuntime* runtime, ort::Session* session) : runtime_(runtime), session_(session) {}
  Status<std::string> read_signature();

  const OrtRuntime* runtime_;
  ort::Session* session_;
  std::vector<std::string> inputs_;
  std::vector<std::string> outputs_;
  std::vector<bool> output_tensors_;
};

// The checks every runner applies to what a model returns, before it reads a tensor's data.
//
// The most elements an output may hold (2^24).
inline constexpr std::uint64_t kMaxOutputElements = 16'777'216;

// The element count of an output with these dimensions; every dimension must be at least 1.
Result<std::size_t, std::string> output_element_count(const std::string& name, std::span<const std::int64_t> dims);
// An output read as floats must hold floats, as many as its shape counts (`held` is the runtime's
// own count of the elements it holds, `expected` the shape's).
Status<std::string> check_float_data(const std::string& name, ort::ElementType element, std::size_t held,
                                     std::size_t expected);
// The first output without a name fails.
Status<std::string> check_output_names(const std::vector<std::string>& names);

// One run of a single-input model, read back as the shape and floats of its first declared
// output, after the checks every such runner makes: the model declares outputs, each with a
// name, the run returned the first, and its shape is plausible. Errors are plain messages.
struct ModelOutput {
  std::vector<std::int64_t> shape;
  std::vector<float> values;
};

// The caller keeps the session to itself until this returns.
Result<ModelOutput, std::string> session_run_first_output(InferenceSession& session, std::span<const std::int64_t> shape,
                                                          std::span<const float> values);

}  // namespace quillory
