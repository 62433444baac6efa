/*
 * Keeps one process-wide table of scheme handlers behind a mutex, so that registration and lookup
 * may run on different threads.
 */
#include "app/shell/scheme_handlers.h"

namespace quillory::shell {

void SchemeHandlers::register_handler(std::string scheme, SchemeHandler handler) {
  std::lock_guard lock(mutex_);
  handlers_[std::move(scheme)] = std::move(handler);
}

std::optional<SchemeHandler> SchemeHandlers::find(std::string_view scheme) const {
  std::lock_guard lock(mutex_);
  const auto found = handlers_.find(scheme);
  if (found == handlers_.end()) return std::nullopt;
  // Returned as a copy, which stays usable after the lock is released or the entry is replaced.
  return found->second;
}

SchemeHandlers& scheme_handlers() {
  static SchemeHandlers handlers;
  return handlers;
}

}  // namespace quillory::shell
