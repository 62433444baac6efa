/*
 * Turns a snapshot vector into JSON text and back. Reading first settles which of the two accepted
 * shapes the text has, then checks the version and after it the devices, so with both wrong the
 * version is reported.
 */
#include "core/sync/exchange/snapshot_vector.h"

#include <limits>

#include "core/base/json_io.h"

namespace quillory {
namespace {

// Stops at the first bad entry and returns no partial map. An empty object is valid and gives no
// devices; a sequence of -1 or 3.5 is refused.
Result<std::map<Uuid, std::uint64_t>, std::string> devices_from(const Json& value) {
  if (!value.is_object()) return make_unexpected(std::string("\"devices\" is not an object"));
  std::map<Uuid, std::uint64_t> devices;
  for (const auto& [key, sequence] : value.items()) {
    const auto device = Uuid::parse(key);
    if (!device) return make_unexpected("\"" + key + "\" is not a device id");
    if (!sequence.is_number_unsigned()) return make_unexpected("the sequence of " + key + " is not an unsigned number");
    devices[*device] = sequence.get<std::uint64_t>();
  }
  return devices;
}

Result<std::int64_t, std::string> version_from(const Json& value) {
  // Unsigned numbers also count as integers here, so this branch takes only the signed ones, such
  // as -1. A plain 7 goes through the next branch, which accepts up to 9223372036854775807 and
  // refuses one more, where the cast would turn negative.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  return make_unexpected(std::string("\"catalog_version\" is not a signed 64-bit integer"));
}

}  // namespace

std::string snapshot_vector_to_json(const SnapshotVector& vector) {
  Json devices = Json::object();
  for (const auto& [device, sequence] : vector.devices) devices[device.to_string()] = sequence;
  Json json = Json::object();
  json["catalog_version"] = vector.catalog_version;
  json["devices"] = std::move(devices);
  return json_write_pretty(json);
}

Result<SnapshotVector, std::string> snapshot_vector_from_json(std::string_view text) {
  auto parsed = json_parse_strict(text);
  if (!parsed) return make_unexpected("the vector is not JSON: " + parsed.error());
  const Json& json = *parsed;
  const Json* version = nullptr;
  const Json* devices = nullptr;
  // `[7, {}]` reads as version 7 without devices; an array of any other length ends in the error
  // about missing keys.
  if (json.is_array() && json.size() == 2) {
    version = &json[0];
    devices = &json[1];
  } else if (json.is_object() && json.contains("catalog_version") && json.contains("devices")) {
    version = &json.at("catalog_version");
    devices = &json.at("devices");
  } else {
    return make_unexpected(std::string("the vector lacks \"catalog_version\" or \"devices\""));
  }
  auto parsed_version = version_from(*version);
  if (!parsed_version) return make_unexpected(parsed_version.error());
  auto parsed_devices = devices_from(*devices);
  if (!parsed_devices) return make_unexpected(parsed_devices.error());
  return SnapshotVector{*parsed_version, std::move(*parsed_devices)};
}

}  // namespace quillory
