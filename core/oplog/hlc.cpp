/*
 * Converts clock stamps to and from their text key and JSON, and judges whether a stamp lies too
 * far ahead. Both readers are strict: a text key must come out identical when written again, and
 * JSON numbers are checked against their limits before they are narrowed.
 */
#include "core/oplog/hlc.h"

#include <charconv>
#include <cstdio>

namespace quillory {
namespace {

// Digits with at most one leading "+"; the canonical check afterwards refuses the "+" anyway.
template <typename T>
std::optional<T> parse_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters and overflow both fail: "4294967296" does not fit a 32-bit counter.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Result<std::uint64_t, std::string> unsigned_member(const Json& json, const char* key, std::uint64_t max) {
  const auto found = json.find(key);
  if (found == json.end()) return make_unexpected(std::string("missing field `") + key + "`");
  // A non-negative number may be held as a signed integer, so the sign is tested as well as the
  // type. A fraction such as 1.0 is refused.
  if (!found->is_number_integer() || (!found->is_number_unsigned() && found->get<std::int64_t>() < 0)) {
    return make_unexpected(std::string("`") + key + "` is not an unsigned integer");
  }
  const auto value = found->get<std::uint64_t>();
  if (value > max) return make_unexpected(std::string("`") + key + "` is out of range");
  return value;
}

}  // namespace

bool hlc_too_far_ahead(const Hlc& hlc, std::int64_t now_ms) {
  const auto now = now_ms < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(now_ms);
  // The first comparison keeps the unsigned subtraction from wrapping when the stamp is in the
  // past. With now at 1000, a wall time of 86401000 is exactly the limit and passes; 86401001 is
  // too far.
  return hlc.wall_ms > now && hlc.wall_ms - now > kHlcMaxAheadMs;
}

std::string sort_key(const Hlc& hlc) {
  // 20 digits, a dash, 10 digits, a dash and the closing NUL make 33.
  char numbers[33];
  // The zero padding makes text order equal number order; without it "10" would sort before "9".
  std::snprintf(numbers, sizeof numbers, "%020llu-%010lu-", static_cast<unsigned long long>(hlc.wall_ms),
                static_cast<unsigned long>(hlc.counter));
  return std::string(numbers) + hlc.device.to_string();
}

std::optional<Hlc> hlc_parse_sort_key(std::string_view text) {
  // The device id has dashes of its own, so just the first two separate the parts.
  const auto first = text.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = text.find('-', first + 1);
  if (second == std::string_view::npos || first == 0 || second == first + 1) return std::nullopt;
  const auto wall = parse_decimal<std::uint64_t>(text.substr(0, first));
  const auto counter = parse_decimal<std::uint32_t>(text.substr(first + 1, second - first - 1));
  const auto device = Uuid::parse(text.substr(second + 1));
  if (!wall || !counter || !device || *wall > kHlcMaxWallMs) return std::nullopt;
  Hlc hlc{*wall, *counter, *device};
  // Writing the stamp again refuses other spellings of it, such as "1-2-" plus a device id, whose
  // numbers lack their padding. Two different texts therefore never parse to the same stamp.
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
  auto counter = unsigned_member(json, "counter", kHlcMaxCounter);
  if (!counter) return make_unexpected(counter.error());
  const auto device = json.find("device");
  if (device == json.end()) return make_unexpected(std::string("missing field `device`"));
  // The type is tested first because get_ref throws on anything but a string.
  const auto id = device->is_string() ? Uuid::parse(device->get_ref<const std::string&>()) : std::nullopt;
  if (!id) return make_unexpected(std::string("`device` is not a UUID"));
  // The cast loses nothing, since the counter was checked against kHlcMaxCounter above.
  return Hlc{*wall, static_cast<std::uint32_t>(*counter), *id};
}

std::string hlc_debug_text(const Hlc& hlc) {
  return "Hlc { wall_ms: " + std::to_string(hlc.wall_ms) + ", counter: " + std::to_string(hlc.counter) +
         ", device: " + hlc.device.to_string() + " }";
}

}  // namespace quillory
