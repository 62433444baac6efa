#pragma once
// Errors are values: every fallible operation returns Result<T, E> with a module's own error type.
#include <tl/expected.hpp>

namespace quillory {

template <class T, class E>
using Result = tl::expected<T, E>;

template <class E>
using Status = tl::expected<void, E>;

using tl::make_unexpected;
using tl::unexpected;

}  // namespace quillory
