#include "mlrt/first_output.h"

#include "mlrt/output_checks.h"

namespace quillory {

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
