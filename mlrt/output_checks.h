#pragma once
// The checks every runner applies to what a model returns, before it reads a tensor's data.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "mlrt/ort_api.h"

namespace quillory {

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

}  // namespace quillory
