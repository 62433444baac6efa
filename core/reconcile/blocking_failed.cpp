/*
 * Wraps a task failure's text in a generic I/O error tied to the given path.
 */
#include "core/reconcile/blocking_failed.h"

#include <system_error>

namespace quillory {

LibraryError blocking_failed(const std::filesystem::path& at, const TaskFailure& failure) {
  return LibraryError::io(at, IoError::with_message(std::errc::io_error, failure.text()));
}

}  // namespace quillory
