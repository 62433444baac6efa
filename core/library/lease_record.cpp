#include "core/library/lease_record.h"

#include <algorithm>
#include <limits>

#include "core/base/json_io.h"

namespace quillory {
namespace {

std::optional<Uuid> uuid_field(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return Uuid::parse(value.get_ref<const std::string&>());
}

// nlohmann reads a non-negative integer as unsigned; negative and fractional numbers (and
// integers beyond 64 bits, which become floating point) are refused.
std::optional<std::uint64_t> millis_field(const Json& value) {
  if (!value.is_number_unsigned()) return std::nullopt;
  return value.get<std::uint64_t>();
}

std::optional<LeaseRecord> record_from(const Json& token, const Json& device_id, const Json& device_name,
                                       const Json& acquired, const Json& heartbeat, const Json& ttl) {
  auto token_value = uuid_field(token);
  auto device_value = uuid_field(device_id);
  auto acquired_value = millis_field(acquired);
  auto heartbeat_value = millis_field(heartbeat);
  auto ttl_value = millis_field(ttl);
  if (!token_value || !device_value || !device_name.is_string() || !acquired_value || !heartbeat_value ||
      !ttl_value) {
    return std::nullopt;
  }
  return LeaseRecord{*token_value,    *device_value,    device_name.get<std::string>(),
                     *acquired_value, *heartbeat_value, *ttl_value};
}

}  // namespace

std::string lease_record_encode(const LeaseRecord& record) {
  Json json = Json::object();
  json["token"] = record.token.to_string();
  json["device_id"] = record.device_id.to_string();
  json["device_name"] = record.device_name;
  json["acquired_ms"] = record.acquired_ms;
  json["heartbeat_ms"] = record.heartbeat_ms;
  json["ttl_ms"] = record.ttl_ms;
  return json_write_compact(json);
}

std::optional<LeaseRecord> lease_record_decode(std::string_view bytes) {
  Result<Json, std::string> parsed = json_parse_strict(bytes);
  if (!parsed) return std::nullopt;
  const Json& json = *parsed;
  if (json.is_array()) {
    if (json.size() != 6) return std::nullopt;
    return record_from(json[0], json[1], json[2], json[3], json[4], json[5]);
  }
  if (!json.is_object()) return std::nullopt;
  static constexpr const char* kKeys[] = {"token",       "device_id",    "device_name",
                                          "acquired_ms", "heartbeat_ms", "ttl_ms"};
  for (const char* key : kKeys) {
    if (!json.contains(key)) return std::nullopt;
  }
  return record_from(json.at("token"), json.at("device_id"), json.at("device_name"), json.at("acquired_ms"),
                     json.at("heartbeat_ms"), json.at("ttl_ms"));
}

namespace {

std::uint64_t live_until(std::uint64_t renewed_ms, std::uint64_t ttl_ms) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t ttl = std::min(ttl_ms, kLeaseTtlMs);
  return ttl > kMax - renewed_ms ? kMax : renewed_ms + ttl;
}

}  // namespace

std::uint64_t lease_live_until(const LeaseRecord& record) { return live_until(record.heartbeat_ms, record.ttl_ms); }

bool lease_is_live_at(std::uint64_t renewed_ms, std::uint64_t ttl_ms, std::uint64_t now) {
  const bool too_far_ahead = renewed_ms > now && renewed_ms - now > kLeaseMaxClockSkewMs;
  return !too_far_ahead && live_until(renewed_ms, ttl_ms) >= now;
}

bool lease_is_live(const LeaseRecord& record, std::uint64_t now) {
  return lease_is_live_at(record.heartbeat_ms, record.ttl_ms, now);
}

}  // namespace quillory
