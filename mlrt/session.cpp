#include "mlrt/session.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <type_traits>

namespace quillory {

namespace {

using ort::Slot;


std::string value_type_text(ort::ValueType type) {
  switch (type) {
    case ort::ValueType::Tensor:
      return "tensor";
    case ort::ValueType::Sequence:
      return "sequence";
    case ort::ValueType::Map:
      return "map";
    case ort::ValueType::Opaque:
      return "opaque";
    case ort::ValueType::SparseTensor:
      return "sparse tensor";
    case ort::ValueType::Optional:
      return "optional";
    case ort::ValueType::Unknown:
      break;
  }
  return "unknown";
}

template <class Release, class T>
struct Released {
  Release release;
  T* value = nullptr;
  ~Released() {
    if (value != nullptr) release(value);
  }
};

// A name the runtime allocated, copied and given back.
Result<std::string, std::string> take_name(const ort::Api& api, ort::Allocator* allocator, char* name) {
  std::string copy = name != nullptr ? name : "";
  const std::string failed = ort_status_take(api, api.get<Slot::AllocatorFree>()(allocator, name));
  if (!failed.empty()) return make_unexpected(failed);
  return copy;
}

}  // namespace

std::string InferenceError::display() const {
  return (kind == Kind::Inference ? "inference error: " : "invalid input: ") + text;
}

std::vector<std::pair<std::string, std::string>> session_threading_entries(const SessionThreading& threading) {
  const std::string spin = threading.allow_spinning ? "1" : "0";
  return {{"session.intra_op.allow_spinning", spin}, {"session.inter_op.allow_spinning", spin}};
}

Status<std::string> session_apply_threading(const OrtRuntime& runtime, ort::SessionOptions* options,
                                            const SessionThreading& threading) {
  const ort::Api& api = runtime.api;
  const int intra = static_cast<int>(std::min<std::size_t>(threading.intra_threads, std::numeric_limits<int>::max()));
  std::string failed = ort_status_take(api, api.get<Slot::SetIntraOpNumThreads>()(options, intra));
  if (failed.empty()) failed = ort_status_take(api, api.get<Slot::SetInterOpNumThreads>()(options, 1));
  for (const auto& [key, value] : session_threading_entries(threading)) {
    if (!failed.empty()) break;
    failed = ort_status_take(api, api.get<Slot::AddSessionConfigEntry>()(options, key.c_str(), value.c_str()));
  }
  if (!failed.empty()) return make_unexpected(failed);
  return {};
}

OutputValue::~OutputValue() {
  if (value_ != nullptr) runtime_->api.get<Slot::ReleaseValue>()(value_);
}

Result<OutputValue::TensorFacts, std::string> OutputValue::tensor_facts(const std::string& name) const {
  const ort::Api& api = runtime_->api;
  ort::ValueType type = ort::ValueType::Unknown;
  std::string failed = ort_status_take(api, api.get<Slot::GetValueType>()(value_, &type));
  if (!failed.empty()) return make_unexpected(failed);
  if (type != ort::ValueType::Tensor) {
    return make_unexpected("output `" + name + "` is not a tensor (got " + value_type_text(type) + ")");
  }
  Released<decltype(api.get<Slot::ReleaseTensorTypeAndShapeInfo>()), ort::TensorTypeAndShapeInfo> info{
      api.get<Slot::ReleaseTensorTypeAndShapeInfo>()};
  failed = ort_status_take(api, api.get<Slot::GetTensorTypeAndShape>()(value_, &info.value));
  TensorFacts facts;
  std::size_t count = 0;
  if (failed.empty()) failed = ort_status_take(api, api.get<Slot::GetDimensionsCount>()(info.value, &count));
  facts.dims.resize(count);
  if (failed.empty()) {
    failed = ort_status_take(api, api.get<Slot::GetDimensions>()(info.value, facts.dims.data(), count));
  }
  if (failed.empty()) failed = ort_status_take(api, api.get<Slot::GetTensorElementType>()(info.value, &facts.element));
  if (failed.empty()) {
    failed = ort_status_take(api, api.get<Slot::GetTensorShapeElementCount>()(info.value, &facts.elements));
  }
  if (!failed.empty()) return make_unexpected(failed);
  return facts;
}

Result<std::vector<std::int64_t>, std::string> OutputValue::dims(const std::string& name) const {
  auto facts = tensor_facts(name);
  if (!facts) return make_unexpected(std::move(facts.error()));
  return std::move(facts->dims);
}

Result<std::size_t, std::string> OutputValue::tensor_len(const std::string& name) const {
  auto shape = dims(name);
  if (!shape) return make_unexpected(std::move(shape.error()));
  return output_element_count(name, *shape);
}

Result<std::span<const float>, std::string> OutputValue::floats(const std::string& name) const {
  auto facts = tensor_facts(name);
  if (!facts) return make_unexpected(std::move(facts.error()));
  auto count = output_element_count(name, facts->dims);
  if (!count) return make_unexpected(std::move(count.error()));
  // Read as floats, any other element type would be garbage, and a smaller one read past its end.
  auto checked = check_float_data(name, facts->element, facts->elements, *count);
  if (!checked) return make_unexpected(std::move(checked.error()));
  const ort::Api& api = runtime_->api;
  void* data = nullptr;
  const std::string failed = ort_status_take(api, api.get<Slot::GetTensorMutableData>()(value_, &data));
  if (!failed.empty()) return make_unexpected(failed);
  if (data == nullptr) return make_unexpected("output `" + name + "` has no data");
  return std::span<const float>(static_cast<const float*>(data), *count);
}

Result<std::size_t, std::string> output_tensor_len(const std::string& name, const OutputValue& value) {
  return value.tensor_len(name);
}

Result<std::unique_ptr<InferenceSession>, InferenceError> InferenceSession::open(const std::filesystem::path& model,
                                                                                 const SessionThreading& threading) {
  auto runtime = ort_runtime();
  if (!runtime) return make_unexpected(InferenceError::inference(std::move(runtime.error())));
  const ort::Api& api = (*runtime)->api;
  Released<decltype(api.get<Slot::ReleaseSessionOptions>()), ort::SessionOptions> options{
      api.get<Slot::ReleaseSessionOptions>()};
  std::string failed = ort_status_take(api, api.get<Slot::CreateSessionOptions>()(&options.value));
  if (!failed.empty()) return make_unexpected(InferenceError::inference(failed));
  if (auto applied = session_apply_threading(**runtime, options.value, threading); !applied) {
    return make_unexpected(InferenceError::inference(applied.error()));
  }
  ort::Session* session = nullptr;
  failed = ort_status_take(api, api.get<Slot::CreateSession>()((*runtime)->env, model.c_str(), options.value, &session));
  if (!failed.empty()) return make_unexpected(InferenceError::inference(failed));
  std::unique_ptr<InferenceSession> opened(new InferenceSession(*runtime, session));
  if (auto read = opened->read_signature(); !read) return make_unexpected(InferenceError::inference(read.error()));
  return opened;
}

InferenceSession::~InferenceSession() { runtime_->api.get<Slot::ReleaseSession>()(session_); }

Status<std::string> InferenceSession::read_signature() {
  const ort::Api& api = runtime_->api;
  ort::Allocator* allocator = nullptr;
  std::string failed = ort_status_take(api, api.get<Slot::GetAllocatorWithDefaultOptions>()(&allocator));
  std::size_t input_count = 0;
  std::size_t output_count = 0;
  if (failed.empty()) failed = ort_status_take(api, api.get<Slot::SessionGetInputCount>()(session_, &input_count));
  if (failed.empty()) failed = ort_status_take(api, api.get<Slot::SessionGetOutputCount>()(session_, &output_count));
  for (std::size_t i = 0; failed.empty() && i < input_count; ++i) {
    char* name = nullptr;
    failed = ort_status_take(api, api.get<Slot::SessionGetInputName>()(session_, i, allocator, &name));
    if (!failed.empty()) break;
    auto copy = take_name(api, allocator, name);
    if (!copy) return make_unexpected(std::move(copy.error()));
    inputs_.push_back(std::move(*copy));
  }
  for (std::size_t i = 0; failed.empty() && i < output_count; ++i) {
    char* name = nullptr;
    failed = ort_status_take(api, api.get<Slot::SessionGetOutputName>()(session_, i, allocator, &name));
    if (!failed.empty()) break;
    auto copy = take_name(api, allocator, name);
    if (!copy) return make_unexpected(std::move(copy.error()));
    outputs_.push_back(std::move(*copy));
    Released<decltype(api.get<Slot::ReleaseTypeInfo>()), ort::TypeInfo> info{api.get<Slot::ReleaseTypeInfo>()};
    failed = ort_status_take(api, api.get<Slot::SessionGetOutputTypeInfo>()(session_, i, &info.value));
    ort::ValueType type = ort::ValueType::Unknown;
    if (failed.empty()) failed = ort_status_take(api, api.get<Slot::GetOnnxTypeFromTypeInfo>()(info.value, &type));
    output_tensors_.push_back(type == ort::ValueType::Tensor);
  }
  if (!failed.empty()) return make_unexpected(failed);
  return {};
}

Result<std::optional<std::string>, std::string> InferenceSession::custom_metadata(const std::string& key) const {
  const ort::Api& api = runtime_->api;
  Released<decltype(api.get<Slot::ReleaseModelMetadata>()), ort::ModelMetadata> metadata{
      api.get<Slot::ReleaseModelMetadata>()};
  std::string failed = ort_status_take(api, api.get<Slot::SessionGetModelMetadata>()(session_, &metadata.value));
  ort::Allocator* allocator = nullptr;
  if (failed.empty()) failed = ort_status_take(api, api.get<Slot::GetAllocatorWithDefaultOptions>()(&allocator));
  char* value = nullptr;
  if (failed.empty()) {
    failed = ort_status_take(api, api.get<Slot::ModelMetadataLookupCustomMetadataMap>()(metadata.value, allocator,
                                                                                         key.c_str(), &value));
  }
  if (!failed.empty()) return make_unexpected(failed);
  if (value == nullptr) return std::optional<std::string>();
  auto copy = take_name(api, allocator, value);
  if (!copy) return make_unexpected(std::move(copy.error()));
  return std::optional<std::string>(std::move(*copy));
}

Result<std::vector<OutputValue>, InferenceError> InferenceSession::run(std::span<const TensorInput> inputs) {
  if (inputs.size() != inputs_.size()) {
    return make_unexpected(InferenceError::invalid_input("the model takes " + std::to_string(inputs_.size()) +
                                                         " inputs, not " + std::to_string(inputs.size())));
  }
  const ort::Api& api = runtime_->api;
  Released<decltype(api.get<Slot::ReleaseMemoryInfo>()), ort::MemoryInfo> memory{api.get<Slot::ReleaseMemoryInfo>()};
  std::string failed = ort_status_take(
      api, api.get<Slot::CreateCpuMemoryInfo>()(ort::AllocatorType::Arena, ort::MemType::Default, &memory.value));
  if (!failed.empty()) return make_unexpected(InferenceError::inference(failed));

  std::vector<OutputValue> tensors_in;
  std::vector<const ort::Value*> values_in;
  for (const TensorInput& input : inputs) {
    ort::Value* value = nullptr;
    // The runtime only reads an input's data.
    const auto [data, bytes, element] = std::visit(
        []<class T>(std::span<const T> held) {
          return std::tuple(static_cast<void*>(const_cast<T*>(held.data())), held.size_bytes(),
                            std::is_same_v<T, float> ? ort::ElementType::Float : ort::ElementType::Int64);
        },
        input.data);
    failed = ort_status_take(api, api.get<Slot::CreateTensorWithDataAsOrtValue>()(
                                      memory.value, data, bytes, input.shape.data(), input.shape.size(), element,
                                      &value));
    if (!failed.empty()) return make_unexpected(InferenceError::invalid_input(failed));
    tensors_in.emplace_back(runtime_, value);
    values_in.push_back(value);
  }
  std::vector<const char*> in_names;
  for (const std::string& name : inputs_) in_names.push_back(name.c_str());
  std::vector<const char*> out_names;
  for (const std::string& name : outputs_) out_names.push_back(name.c_str());
  std::vector<ort::Value*> values_out(outputs_.size(), nullptr);
  failed = ort_status_take(api, api.get<Slot::Run>()(session_, nullptr, in_names.data(), values_in.data(),
                                                      values_in.size(), out_names.data(), out_names.size(),
                                                      values_out.data()));
  std::vector<OutputValue> outputs;
  for (ort::Value* value : values_out) {
    if (value != nullptr) outputs.emplace_back(runtime_, value);
  }
  if (!failed.empty()) return make_unexpected(InferenceError::inference(failed));
  return outputs;
}

namespace {

std::string shape_text(std::span<const std::int64_t> dims) {
  std::string text = "[";
  for (std::size_t i = 0; i < dims.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(dims[i]);
  }
  return text + "]";
}

std::string element_text(ort::ElementType element) {
  switch (element) {
    case ort::ElementType::Float:
      return "float";
    case ort::ElementType::Uint8:
      return "uint8";
    case ort::ElementType::Int8:
      return "int8";
    case ort::ElementType::Uint16:
      return "uint16";
    case ort::ElementType::Int16:
      return "int16";
    case ort::ElementType::Int32:
      return "int32";
    case ort::ElementType::Int64:
      return "int64";
    case ort::ElementType::String:
      return "string";
    case ort::ElementType::Bool:
      return "bool";
    case ort::ElementType::Float16:
      return "float16";
    case ort::ElementType::Double:
      return "double";
    case ort::ElementType::Uint32:
      return "uint32";
    case ort::ElementType::Uint64:
      return "uint64";
    case ort::ElementType::Undefined:
      break;
  }
  return "type " + std::to_string(static_cast<int>(element));
}

}  // namespace

Result<std::size_t, std::string> output_element_count(const std::string& name, std::span<const std::int64_t> dims) {
  std::uint64_t product = 1;
  for (const std::int64_t dim : dims) {
    if (dim < 1) return make_unexpected("output `" + name + "` reports a non-positive dim in " + shape_text(dims));
    // Both factors are at most 2^24 before this step, or the product has already failed.
    if (static_cast<std::uint64_t>(dim) > kMaxOutputElements ||
        product * static_cast<std::uint64_t>(dim) > kMaxOutputElements) {
      return make_unexpected("output `" + name + "` reports an implausible shape " + shape_text(dims));
    }
    product *= static_cast<std::uint64_t>(dim);
  }
  return static_cast<std::size_t>(product);
}

Status<std::string> check_float_data(const std::string& name, ort::ElementType element, std::size_t held,
                                     std::size_t expected) {
  if (element != ort::ElementType::Float) {
    return make_unexpected("output `" + name + "` holds " + element_text(element) + " values, not floats");
  }
  if (held != expected) {
    return make_unexpected("output `" + name + "` holds " + std::to_string(held) + " values, not the " +
                           std::to_string(expected) + " its shape counts");
  }
  return {};
}

Status<std::string> check_output_names(const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) return make_unexpected("model output " + std::to_string(i) + " has an empty name");
  }
  return {};
}

Result<ModelOutput, std::string> session_run_first_output(InferenceSession& session, std::span<const std::int64_t> shape,
                                                          std::span<const float> values) {
  const std::vector<std::string>& names = session.output_names();
  if (names.empty()) return make_unexpected(std::string("the model reports no outputs"));
  if (auto named = check_output_names(names); !named) return make_unexpected(std::move(named.error()));
  const TensorInput input{shape, values};
  auto outputs = session.run(std::span<const TensorInput>(&input, 1));
  if (!outputs) return make_unexpected(std::move(outputs.error().text));
  if (outputs->empty()) return make_unexpected("missing output tensor `" + names.front() + "`");
  const OutputValue& first = outputs->front();
  auto dims = first.dims(names.front());
  if (!dims) return make_unexpected(std::move(dims.error()));
  auto floats = first.floats(names.front());
  if (!floats) return make_unexpected(std::move(floats.error()));
  return ModelOutput{std::move(*dims), std::vector<float>(floats->begin(), floats->end())};
}

}  // namespace quillory
