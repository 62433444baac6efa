#include "platform/threads.h"

#include <algorithm>
#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>


namespace quillory::platform {

namespace {

thread_local std::string t_name = "unnamed";

// Raises the calling thread's nice value to at least `nice`.
Status<IoError> nice_at_least(int nice) {
  const auto thread_id = static_cast<id_t>(gettid());
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, thread_id);
  if (current == -1 && errno != 0) return make_unexpected(IoError::from_errno(errno));
  if (setpriority(PRIO_PROCESS, thread_id, std::max(current, nice)) != 0) {
    return make_unexpected(IoError::from_errno(errno));
  }
  return {};
}

}  // namespace

void set_current_thread_name(std::string_view name) {
  t_name = std::string(name);
  // The kernel keeps at most 15 bytes and a terminator.
  const std::string kernel_name = t_name.substr(0, 15);
  pthread_setname_np(pthread_self(), kernel_name.c_str());
}

const std::string& current_thread_name() { return t_name; }

Status<IoError> lower_current_thread_priority() { return nice_at_least(kBelowNormalNice); }

Status<IoError> mark_current_thread_batch() {
  // The nice value stays as it is: only the policy changes.
  const sched_param param{};
  if (sched_setscheduler(static_cast<pid_t>(gettid()), SCHED_BATCH, &param) != 0) {
    return make_unexpected(IoError::from_errno(errno));
  }
  return {};
}

Status<IoError> lowest_current_thread_priority() {
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLowestNice) != 0) {
    return make_unexpected(IoError::from_errno(errno));
  }
  return {};
}

}  // namespace quillory::platform
