#include "core/base/io_error.h"

#include <cstring>

namespace quillory {

IoError IoError::from_errno(int err) {
  return from_code(std::error_code(err, std::generic_category()));
}

IoError IoError::from_code(std::error_code ec) {
  return IoError{ec, ec.message()};
}

IoError IoError::with_message(std::errc kind, std::string text) {
  return IoError{std::make_error_code(kind), std::move(text)};
}

}  // namespace quillory
