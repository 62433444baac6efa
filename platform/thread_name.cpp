#include "platform/thread_name.h"

#include <pthread.h>

namespace quillory::platform {
namespace {

thread_local std::string t_name = "unnamed";

}  // namespace

void set_current_thread_name(std::string_view name) {
  t_name = std::string(name);
  // The kernel keeps at most 15 bytes and a terminator.
  const std::string kernel_name = t_name.substr(0, 15);
  pthread_setname_np(pthread_self(), kernel_name.c_str());
}

const std::string& current_thread_name() { return t_name; }

}  // namespace quillory::platform
