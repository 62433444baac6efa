#include "mlrt/output_checks.h"

namespace quillory {

namespace {

std::string shape_text(std::span<const std::int64_t> dims) {
  std::string text = "[";
  for (std::size_t i = 0; i < dims.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(dims[i]);
  }
  return text + "]";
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

Status<std::string> check_output_names(const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) return make_unexpected("model output " + std::to_string(i) + " has an empty name");
  }
  return {};
}

}  // namespace quillory
