/*
 * Builds the per-computer context in one pass: the local data folder is resolved first, the
 * identity is read from it or created in it, and the clock and volume probe are attached. Each
 * step returns the first error it meets, so a caller gets either a complete context or none. The
 * identity lives in device.json as a small JSON object, and a file that exists but does not parse
 * is reported, not overwritten. The catalogue paths are pure path arithmetic and touch no disk.
 */
#include "core/library/device_context.h"

#include <system_error>

#include "core/base/json_io.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/system_info.h"

namespace quillory {

// Only computes the path. The folder itself is made by device_identity_load_or_create, and only
// when there is no device.json yet.
Result<std::filesystem::path, LibraryError> local_data_dir() {
  const auto base = platform::local_data_base_dir();
  if (!base) return make_unexpected(LibraryError::local_data_dir_unresolvable());
  return *base / "quillory";
}

Result<std::filesystem::path, LibraryError> thumb_cache_dir() {
  const auto base = platform::cache_base_dir();
  if (!base) return make_unexpected(LibraryError::thumb_cache_dir_unresolvable());
  return *base / "quillory" / "thumbnail-cache";
}

Result<DeviceContext, LibraryError> device_context_new(const std::filesystem::path& local_data_dir,
                                                       std::string_view computer_name) {
  auto identity = device_identity_load_or_create(local_data_dir, computer_name);
  if (!identity) return make_unexpected(identity.error());
  // The identity is moved out of its Result, which must not be read afterwards. The cache path set
  // here keeps the context complete for callers that never go through device_context_build.
  return DeviceContext{local_data_dir, local_data_dir / "thumbnail-cache", std::move(*identity),
                       std::make_shared<SystemClock>(), std::make_shared<SystemVolumeProbe>()};
}

// On a first run device.json is already written by the time thumb_cache_dir is asked, so a failure
// there returns an error but leaves the new identity on disk, and the next start reads that one.
Result<DeviceContext, LibraryError> device_context_build() {
  auto folder = local_data_dir();
  if (!folder) return make_unexpected(folder.error());
  auto context = device_context_new(*folder, platform::computer_name());
  if (!context) return make_unexpected(context.error());
  auto cache = thumb_cache_dir();
  if (!cache) return make_unexpected(cache.error());
  context->thumb_cache_dir = std::move(*cache);
  return context;
}

std::filesystem::path library_catalog_dir(const std::filesystem::path& local_data_dir, const Uuid& library) {
  return local_data_dir / "libraries" / library.to_string();
}

std::filesystem::path library_catalog_path(const std::filesystem::path& local_data_dir, const Uuid& library) {
  return library_catalog_dir(local_data_dir, library) / "catalog.db";
}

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

  const auto id = json.find("id");
  if (id == json.end()) return make_unexpected(std::string("missing field `id`"));
  // A value that is not a string and a string that is not a UUID both end as nullopt and share one
  // message: an id of 42 gives "invalid value 42 for `id`: expected a UUID". The is_string test
  // must come first, because get<std::string> throws on other JSON types.
  const auto parsed_id = id->is_string() ? Uuid::parse(id->get<std::string>()) : std::nullopt;
  if (!parsed_id) return make_unexpected("invalid value " + id->dump() + " for `id`: expected a UUID");
  const auto name = json.find("name");
  if (name == json.end()) return make_unexpected(std::string("missing field `name`"));
  if (!name->is_string()) return make_unexpected("invalid value " + name->dump() + " for `name`: expected a string");
  return DeviceIdentity{*parsed_id, name->get<std::string>()};
}

Result<DeviceIdentity, LibraryError> device_identity_load_or_create(const std::filesystem::path& local_data_dir,
                                                                    std::string_view computer_name) {
  const auto path = local_data_dir / "device.json";
  const auto bytes = platform::read_file(path);
  if (bytes) {
    auto identity = device_identity_from_text(*bytes);
    if (!identity) return make_unexpected(LibraryError::device_malformed(path, identity.error()));
    return *identity;
  }
  // Only a missing file may lead on to creating an identity. Going on after, say, a permission
  // error would give this computer a second UUID in place of the one it already has.
  if (!bytes.error().is_not_found()) return make_unexpected(LibraryError::io(path, bytes.error()));

  DeviceIdentity identity{Uuid::new_v4(), std::string(computer_name)};
  // The error_code overload reports failure as a value instead of throwing, and a folder that
  // already exists is not an error.
  std::error_code ec;
  std::filesystem::create_directories(local_data_dir, ec);
  if (ec) return make_unexpected(LibraryError::io(local_data_dir, IoError::from_code(ec)));
  const auto tmp = local_data_dir / "device.json.tmp";
  const auto written = platform::replace_file(tmp, path, device_identity_to_text(identity));
  if (!written) return make_unexpected(LibraryError::io(tmp, written.error()));
  return identity;
}

std::int64_t unix_millis(std::chrono::system_clock::time_point time) {
  // duration_cast truncates toward zero: 1500 microseconds give 1, -1500 give -1, which the next
  // line raises to 0.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return millis < 0 ? 0 : static_cast<std::int64_t>(millis);
}

std::int64_t SystemClock::now() const { return unix_millis(std::chrono::system_clock::now()); }

}  // namespace quillory
