#pragma once
// The base module: the vocabulary every other module shares (results and errors as values,
// I/O errors, UUIDs, content hashes, JSON, path texts, ASCII and percent escapes, panics). It
// uses nothing of the program but the standard library, tl::expected and nlohmann::json.
//
// Errors are values: every fallible operation returns Result<T, E> with a module's own error type.
// A Result that is dropped unread is a compile error: the failure it may hold would be lost.
#include <tl/expected.hpp>

#include <concepts>
#include <utility>

namespace quillory {

template <class T, class E>
class [[nodiscard]] Result : public tl::expected<T, E> {
 public:
  using tl::expected<T, E>::expected;
  Result() = default;
  Result(const tl::expected<T, E>& other) : tl::expected<T, E>(other) {}
  Result(tl::expected<T, E>&& other) : tl::expected<T, E>(std::move(other)) {}

  // Two Results compare as their expected values; without this the derived type makes tl's
  // overloads ambiguous. A template, so that a plain value is never converted to a Result here.
  template <class A, class B>
    requires std::same_as<A, Result> && std::same_as<B, Result>
  friend bool operator==(const A& a, const B& b) {
    return static_cast<const tl::expected<T, E>&>(a) == static_cast<const tl::expected<T, E>&>(b);
  }
};

template <class E>
using Status = Result<void, E>;

using tl::make_unexpected;
using tl::unexpected;

}  // namespace quillory
