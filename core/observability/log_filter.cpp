/*
 * Decides by level and target whether a log event is written. Parsing turns the directive text
 * into a fallback threshold and a list of module thresholds, ordered so that the first match is
 * the most specific. It also works out the lowest threshold of all, which lets enabled turn away
 * many events without looking at a target. Levels are compared as integers, so LogLevel must stay
 * ordered from least to most severe.
 */
#include "core/observability/log_filter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace quillory {
namespace {

// One above Error, so no level reaches it: Error ranks 4 and off needs 5.
constexpr int kOff = static_cast<int>(LogLevel::Error) + 1;

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::optional<int> parse_threshold(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, int>, 6> kLevels{{
      {"trace", static_cast<int>(LogLevel::Trace)},
      {"debug", static_cast<int>(LogLevel::Debug)},
      {"info", static_cast<int>(LogLevel::Info)},
      {"warn", static_cast<int>(LogLevel::Warn)},
      {"error", static_cast<int>(LogLevel::Error)},
      {"off", kOff},
  }};
  for (const auto& [name, threshold] : kLevels) {
    if (equals_ignoring_case(word, name)) return threshold;
  }
  return std::nullopt;
}

// A refused target makes parse reject the whole text; "=debug" fails here for its empty target.
bool valid_target(std::string_view target) {
  return !target.empty() && target.find_first_of(" \t=[]{}\"") == std::string_view::npos;
}

// "quillory::library" covers itself and "quillory::library::..." but not "quillory::libraryx".
bool covers(std::string_view directive_target, std::string_view target) {
  // substr shortens itself to a target smaller than the directive, so the comparison simply fails.
  if (target.substr(0, directive_target.size()) != directive_target) return false;
  return target.size() == directive_target.size() ||
         target.substr(directive_target.size(), 2) == "::";
}

}  // namespace

LogFilter LogFilter::info_default() {
  LogFilter filter;
  filter.fallback_ = static_cast<int>(LogLevel::Info);
  filter.loosest_ = filter.fallback_;
  return filter;
}

std::optional<LogFilter> LogFilter::parse(std::string_view directives) {
  LogFilter filter;
  // Modules without a directive stay off unless a bare level below changes this.
  filter.fallback_ = kOff;
  bool any = false;
  while (!directives.empty()) {
    const auto comma = directives.find(',');
    const std::string_view piece = trim(directives.substr(0, comma));
    directives = comma == std::string_view::npos ? std::string_view{} : directives.substr(comma + 1);
    // Stray commas are harmless, as in "info,,"; a text of commas alone still fails, because `any`
    // stays false.
    if (piece.empty()) continue;

    const auto equals = piece.find('=');
    std::string_view target;
    std::optional<int> threshold;
    if (equals == std::string_view::npos) {
      // A lone word is tried as a level first, so a module called "info" needs the form
      // "info=trace". Of several bare levels, the last one counts.
      threshold = parse_threshold(piece);
      if (threshold) {
        filter.fallback_ = *threshold;
        any = true;
        continue;
      }
      target = piece;
      threshold = static_cast<int>(LogLevel::Trace);
    } else {
      target = trim(piece.substr(0, equals));
      threshold = parse_threshold(trim(piece.substr(equals + 1)));
    }
    if (!threshold || !valid_target(target)) return std::nullopt;
    // A later directive for the same module replaces the earlier one.
    std::erase_if(filter.directives_, [&](const Directive& d) { return d.target == target; });
    filter.directives_.push_back(Directive{std::string(target), *threshold});
    any = true;
  }
  if (!any) return std::nullopt;

  // Directives covering the same target are all prefixes of it, so the longest is the most
  // specific, and enabled can stop at the first match.
  std::stable_sort(filter.directives_.begin(), filter.directives_.end(),
                   [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
  // For "warn,quillory::library=trace" the fallback is 3 and the directive 0, so the loosest is 0.
  filter.loosest_ = filter.fallback_;
  for (const Directive& d : filter.directives_) filter.loosest_ = std::min(filter.loosest_, d.threshold);
  return filter;
}

bool LogFilter::enabled(LogLevel level, std::string_view target) const {
  const int rank = static_cast<int>(level);
  if (rank < loosest_) return false;
  for (const Directive& d : directives_) {
    // The first match decides even when it refuses. With "quillory=debug,quillory::compute=error",
    // a warning from quillory::compute ranks 3 against 4 and is dropped, though the shorter
    // directive would admit it.
    if (covers(d.target, target)) return rank >= d.threshold;
  }
  return rank >= fallback_;
}

LogFilter log_filter_from_env() {
  const char* value = std::getenv(kLogFilterVariable);
  if (value == nullptr) return LogFilter::info_default();
  return LogFilter::parse(value).value_or(LogFilter::info_default());
}

}  // namespace quillory
