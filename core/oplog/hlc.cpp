#include "core/oplog/hlc.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "core/oplog/sql_step.h"

namespace quillory {
namespace {

constexpr std::uint32_t kCounterMax = std::numeric_limits<std::uint32_t>::max();

std::uint32_t saturating_next(std::uint32_t counter) { return counter == kCounterMax ? counter : counter + 1; }

std::uint64_t unsigned_now(std::int64_t now_ms) { return now_ms < 0 ? 0 : static_cast<std::uint64_t>(now_ms); }

// Digits with at most one leading "+"; the canonical check afterwards refuses the "+" anyway.
template <typename T>
std::optional<T> parse_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Result<std::uint64_t, std::string> unsigned_member(const Json& json, const char* key, std::uint64_t max) {
  const auto found = json.find(key);
  if (found == json.end()) return make_unexpected(std::string("missing field `") + key + "`");
  if (!found->is_number_integer() || (!found->is_number_unsigned() && found->get<std::int64_t>() < 0)) {
    return make_unexpected(std::string("`") + key + "` is not an unsigned integer");
  }
  const auto value = found->get<std::uint64_t>();
  if (value > max) return make_unexpected(std::string("`") + key + "` is out of range");
  return value;
}

}  // namespace

std::string sort_key(const Hlc& hlc) {
  char numbers[33];
  std::snprintf(numbers, sizeof numbers, "%020llu-%010lu-", static_cast<unsigned long long>(hlc.wall_ms),
                static_cast<unsigned long>(hlc.counter));
  return std::string(numbers) + hlc.device.to_string();
}

std::optional<Hlc> hlc_parse_sort_key(std::string_view text) {
  const auto first = text.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = text.find('-', first + 1);
  if (second == std::string_view::npos || first == 0 || second == first + 1) return std::nullopt;
  const auto wall = parse_decimal<std::uint64_t>(text.substr(0, first));
  const auto counter = parse_decimal<std::uint32_t>(text.substr(first + 1, second - first - 1));
  const auto device = Uuid::parse(text.substr(second + 1));
  if (!wall || !counter || !device || *wall > kHlcMaxWallMs) return std::nullopt;
  Hlc hlc{*wall, *counter, *device};
  if (sort_key(hlc) != text) return std::nullopt;
  return hlc;
}

Json hlc_to_json(const Hlc& hlc) {
  Json json = Json::object();
  json["wall_ms"] = hlc.wall_ms;
  json["counter"] = hlc.counter;
  json["device"] = hlc.device.to_string();
  return json;
}

Result<Hlc, std::string> hlc_from_json(const Json& json) {
  if (!json.is_object()) return make_unexpected(std::string("a clock is not an object"));
  // A wall time beyond the signed range cannot be stored by any computer: such a line is
  // undecodable rather than a stamp that would pin this computer's clock at the limit.
  auto wall = unsigned_member(json, "wall_ms", kHlcMaxWallMs);
  if (!wall) return make_unexpected(wall.error());
  auto counter = unsigned_member(json, "counter", kCounterMax);
  if (!counter) return make_unexpected(counter.error());
  const auto device = json.find("device");
  if (device == json.end()) return make_unexpected(std::string("missing field `device`"));
  const auto id = device->is_string() ? Uuid::parse(device->get_ref<const std::string&>()) : std::nullopt;
  if (!id) return make_unexpected(std::string("`device` is not a UUID"));
  return Hlc{*wall, static_cast<std::uint32_t>(*counter), *id};
}

std::string hlc_debug_text(const Hlc& hlc) {
  return "Hlc { wall_ms: " + std::to_string(hlc.wall_ms) + ", counter: " + std::to_string(hlc.counter) +
         ", device: " + hlc.device.to_string() + " }";
}

Result<Hlc, LibraryError> store_clock_get(db::Connection& connection, const Uuid& device) {
  auto query = oplog_sql::prepare(connection, "SELECT wall_ms, counter FROM sync_clock WHERE id = 1");
  if (!query) return make_unexpected(query.error());
  auto row = oplog_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  if (!*row) return make_unexpected(LibraryError::database("the clock row of the op log is missing"));
  const auto counter = query->column_int64(1);
  if (counter < 0 || counter > std::int64_t{kCounterMax}) {
    return make_unexpected(LibraryError::database("the counter of the op log clock is out of range"));
  }
  return Hlc{oplog_sql::read_unsigned(query->column_int64(0)), static_cast<std::uint32_t>(counter), device};
}

Status<LibraryError> store_clock_set(db::Connection& connection, const Hlc& hlc) {
  auto update = oplog_sql::prepare(connection, "UPDATE sync_clock SET wall_ms = ?1, counter = ?2 WHERE id = 1");
  if (!update) return make_unexpected(update.error());
  if (auto b = oplog_sql::check(update->bind_int64(1, oplog_sql::clamp_to_signed(hlc.wall_ms))); !b) return b;
  if (auto b = oplog_sql::check(update->bind_int64(2, hlc.counter)); !b) return b;
  return oplog_sql::check(update->run());
}

Result<Hlc, LibraryError> hlc_tick(db::Connection& connection, const Uuid& device, std::int64_t now_ms) {
  auto stored = store_clock_get(connection, device);
  if (!stored) return make_unexpected(stored.error());
  const auto now = unsigned_now(now_ms);
  Hlc next = *stored;
  if (now > stored->wall_ms) {
    next.wall_ms = now;
    next.counter = 0;
  } else if (stored->counter < kCounterMax) {
    next.counter = stored->counter + 1;
  } else if (stored->wall_ms < kHlcMaxWallMs) {
    // A used-up counter must not repeat a stamp (the second change of a field would lose to
    // the first): borrow the next millisecond instead.
    next.wall_ms = stored->wall_ms + 1;
    next.counter = 0;
  } else {
    return make_unexpected(LibraryError::database("the op log clock has reached its largest stamp"));
  }
  if (auto written = store_clock_set(connection, next); !written) return make_unexpected(written.error());
  return next;
}

Status<LibraryError> hlc_receive(db::Connection& connection, const Uuid& device, std::span<const Hlc> received,
                                 std::int64_t now_ms) {
  auto stored = store_clock_get(connection, device);
  if (!stored) return make_unexpected(stored.error());
  const auto now = unsigned_now(now_ms);
  Hlc local = *stored;
  for (const Hlc& remote : received) {
    const auto wall = std::max({local.wall_ms, remote.wall_ms, now});
    std::uint32_t counter = 0;
    if (wall == local.wall_ms && wall == remote.wall_ms) {
      counter = saturating_next(std::max(local.counter, remote.counter));
    } else if (wall == local.wall_ms) {
      counter = saturating_next(local.counter);
    } else if (wall == remote.wall_ms) {
      counter = saturating_next(remote.counter);
    }
    local.wall_ms = wall;
    local.counter = counter;
  }
  return store_clock_set(connection, local);
}

}  // namespace quillory
