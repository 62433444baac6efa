#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quillory::platform {

Status<IoError> lower_current_thread_priority() {
  const auto thread_id = static_cast<id_t>(gettid());
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, thread_id);
  if (current == -1 && errno != 0) return make_unexpected(IoError::from_errno(errno));
  if (setpriority(PRIO_PROCESS, thread_id, std::max(current, kBelowNormalNice)) != 0) {
    return make_unexpected(IoError::from_errno(errno));
  }
  return {};
}

}  // namespace quillory::platform
