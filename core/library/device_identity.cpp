/*
 * Keeps a computer's identity stable across starts by storing it as JSON in device.json. Loading
 * reads and validates the file, and only when it does not exist is a fresh UUID paired with the
 * given name and written out. The writer and the parser must agree on the two keys, since what one
 * run writes the next run has to accept.
 */
#include "core/library/device_identity.h"

#include <system_error>

#include "core/base/json_io.h"
#include "platform/files.h"

namespace quillory {

std::string device_identity_to_text(const DeviceIdentity& identity) {
  Json json = Json::object();
  json["id"] = identity.id.to_string();
  json["name"] = identity.name;
  return json_write_pretty(json);
}

Result<DeviceIdentity, std::string> device_identity_from_text(std::string_view text) {
  auto parsed = json_parse_strict(text);
  if (!parsed) return make_unexpected(parsed.error());
  const Json& json = *parsed;
  if (!json.is_object()) return make_unexpected(std::string("expected an object with the fields of a device identity"));

  // Fields are checked in order, id before name, so a text with both wrong reports only the id.
  // Keys other than these two are ignored.
  const auto id = json.find("id");
  if (id == json.end()) return make_unexpected(std::string("missing field `id`"));
  const auto parsed_id = id->is_string() ? Uuid::parse(id->get<std::string>()) : std::nullopt;
  if (!parsed_id) return make_unexpected("invalid value " + id->dump() + " for `id`: expected a UUID");
  const auto name = json.find("name");
  if (name == json.end()) return make_unexpected(std::string("missing field `name`"));
  if (!name->is_string()) return make_unexpected("invalid value " + name->dump() + " for `name`: expected a string");
  return DeviceIdentity{*parsed_id, name->get<std::string>()};
}

// The computer name matters only when the identity is created. Once device.json exists its stored
// name is returned, even if the computer has since been renamed.
Result<DeviceIdentity, LibraryError> device_identity_load_or_create(const std::filesystem::path& local_data_dir,
                                                                    std::string_view computer_name) {
  const auto path = local_data_dir / "device.json";
  const auto bytes = platform::read_file(path);
  if (bytes) {
    auto identity = device_identity_from_text(*bytes);
    if (!identity) return make_unexpected(LibraryError::device_malformed(path, identity.error()));
    return *identity;
  }
  if (!bytes.error().is_not_found()) return make_unexpected(LibraryError::io(path, bytes.error()));

  DeviceIdentity identity{Uuid::new_v4(), std::string(computer_name)};
  std::error_code ec;
  std::filesystem::create_directories(local_data_dir, ec);
  if (ec) return make_unexpected(LibraryError::io(local_data_dir, IoError::from_code(ec)));
  // The temporary file sits in the same folder as its target, so the rename stays within one
  // directory. The identity is returned only after the write succeeds, so no caller gets a UUID
  // that was not stored.
  const auto tmp = local_data_dir / "device.json.tmp";
  const auto written = platform::replace_file(tmp, path, device_identity_to_text(identity));
  if (!written) return make_unexpected(LibraryError::io(tmp, written.error()));
  return identity;
}

}  // namespace quillory
