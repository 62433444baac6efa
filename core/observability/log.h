#pragma once
// The observability module: structured logs (the facade, the filter, the daily files and their
// writer thread), panics and crash reports. It uses base and platform.
//
// The structured-logging facade every module reports through: an event has a level, a target
// naming the module ("quillory::compute"), a message and named fields. Until a subscriber is
// installed (file logging starts with the first library), events are discarded at no cost.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace quillory {

enum class LogLevel { Trace, Debug, Info, Warn, Error };

struct LogField {
  std::string_view name;
  std::string value;
};

struct LogEvent {
  LogLevel level;
  std::string_view target;
  std::string_view message;
  std::initializer_list<LogField> fields;
};

class LogSubscriber {
 public:
  virtual ~LogSubscriber() = default;
  virtual bool enabled(LogLevel level, std::string_view target) const = 0;
  virtual void write(const LogEvent& event) = 0;
};

// Installs the process-wide subscriber once; returns false (and drops the new one) when a
// subscriber is installed already. The subscriber lives until the process ends.
bool log_subscriber_install(std::unique_ptr<LogSubscriber> subscriber);

void log_event(LogLevel level, std::string_view target, std::string_view message,
               std::initializer_list<LogField> fields = {});

inline void log_trace(std::string_view target, std::string_view message,
                      std::initializer_list<LogField> fields = {}) {
  log_event(LogLevel::Trace, target, message, fields);
}
inline void log_debug(std::string_view target, std::string_view message,
                      std::initializer_list<LogField> fields = {}) {
  log_event(LogLevel::Debug, target, message, fields);
}
inline void log_info(std::string_view target, std::string_view message,
                     std::initializer_list<LogField> fields = {}) {
  log_event(LogLevel::Info, target, message, fields);
}
inline void log_warn(std::string_view target, std::string_view message,
                     std::initializer_list<LogField> fields = {}) {
  log_event(LogLevel::Warn, target, message, fields);
}
inline void log_error(std::string_view target, std::string_view message,
                      std::initializer_list<LogField> fields = {}) {
  log_event(LogLevel::Error, target, message, fields);
}

}  // namespace quillory
