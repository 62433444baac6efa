#pragma once
// Which log events are written. The default is "info" for every module. The environment
// variable QUILLORY_LOG replaces it when it parses. Its syntax is comma-separated directives:
//   "debug"                     a bare level: the level for every module without its own directive
//   "quillory::library=trace"   a level for a module and the modules below it ("quillory::library::x")
//   "quillory::library"         a module alone: all its levels
// Levels are trace, debug, info, warn, error and off, in any case. The most specific module
// directive wins; modules that no directive names are off unless a bare level is given, so
// "quillory::library=debug" shows that module only.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/observability/log.h"

namespace quillory {

inline constexpr const char* kLogFilterVariable = "QUILLORY_LOG";

class LogFilter {
 public:
  static LogFilter info_default();
  // Nothing when the text holds no directive or any directive is malformed.
  static std::optional<LogFilter> parse(std::string_view directives);

  bool enabled(LogLevel level, std::string_view target) const;

 private:
  // The least severe level written; past Error means off.
  using Threshold = int;
  struct Directive {
    std::string target;
    Threshold threshold;
  };

  LogFilter() = default;

  std::vector<Directive> directives_;  // longest target first
  Threshold fallback_ = 0;
  Threshold loosest_ = 0;  // the lowest threshold of all, to turn most events away at once
};

// The filter from QUILLORY_LOG when it is set and parses, otherwise "info".
LogFilter log_filter_from_env();

}  // namespace quillory
