#pragma once
// How the start-up reads the outcome of a blocking stage of opening a library (the stages
// themselves are core/library/library_open.h's catalogue_stage_*).
#include <string>
#include <string_view>
#include <variant>

#include "core/base/result.h"
#include "core/compute/task.h"
#include "core/library/library_error.h"
#include "core/library/library_open.h"

namespace quillory {

inline constexpr std::string_view kNoLocalStore =
    "this computer's local data folder could not be found, so the library cannot open";

// A blocking stage's own error text, or the text of why its thread failed.
template <class T>
Result<T, std::string> stage_settled(TaskResult<Result<T, LibraryError>> ran) {
  if (!ran) return make_unexpected(ran.error().text());
  if (!*ran) return make_unexpected(ran->error().message());
  return std::move(**ran);
}

inline Result<std::monostate, std::string> stage_settled(TaskResult<Status<LibraryError>> ran) {
  if (!ran) return make_unexpected(ran.error().text());
  if (!*ran) return make_unexpected(ran->error().message());
  return std::monostate{};
}

}  // namespace quillory
