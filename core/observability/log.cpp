/*
 * Holds the one process-wide subscriber and hands it the events it accepts.
 */
#include "core/observability/log.h"

#include <atomic>

namespace quillory {
namespace {

std::atomic<LogSubscriber*> g_subscriber{nullptr};

}  // namespace

bool log_subscriber_install(std::unique_ptr<LogSubscriber> subscriber) {
  LogSubscriber* expected = nullptr;
  // The exchange succeeds only from null, so one of two racing installers wins.
  if (!g_subscriber.compare_exchange_strong(expected, subscriber.get())) return false;
  subscriber.release();  // owned by the process from now on
  return true;
}

void log_event(LogLevel level, std::string_view target, std::string_view message,
               std::initializer_list<LogField> fields) {
  LogSubscriber* subscriber = g_subscriber.load(std::memory_order_acquire);
  if (subscriber == nullptr || !subscriber->enabled(level, target)) return;
  // The event borrows the caller's arguments, so they are valid only during write.
  subscriber->write(LogEvent{level, target, message, fields});
}

}  // namespace quillory
