#include "core/derived/derived_blocking.h"

#include <system_error>

namespace quillory {

LibraryError derived_job_lost(const TaskFailure& failure) {
  return LibraryError::io("<derived>", IoError::with_message(std::errc::io_error, failure.text()));
}

}  // namespace quillory
