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

}  // namespace quillory
