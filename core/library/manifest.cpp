#include "core/library/manifest.h"

#include <limits>

#include "core/base/json_io.h"
#include "core/library/library_paths.h"
#include "core/library/share_files.h"
#include "platform/files.h"

namespace quillory {
namespace {

constexpr const char* kManifestFile = "library.json";

}  // namespace

std::string manifest_to_text(const Manifest& manifest) {
  Json json = Json::object();
  json["schema_version"] = manifest.schema_version;
  json["library_uuid"] = manifest.library_uuid.to_string();
  return json_write_pretty(json);
}

Result<Manifest, std::string> manifest_from_text(std::string_view text) {
  auto parsed = json_parse_strict(text);
  if (!parsed) return make_unexpected(parsed.error());
  const Json& json = *parsed;
  if (!json.is_object()) return make_unexpected(std::string("expected an object with the fields of a library manifest"));

  const auto version = json.find("schema_version");
  if (version == json.end()) return make_unexpected(std::string("missing field `schema_version`"));
  if (!version->is_number_unsigned() ||
      version->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return make_unexpected("invalid value " + version->dump() +
                           " for `schema_version`: expected an unsigned 32-bit integer");
  }
  const auto uuid = json.find("library_uuid");
  if (uuid == json.end()) return make_unexpected(std::string("missing field `library_uuid`"));
  const auto parsed_uuid = uuid->is_string() ? Uuid::parse(uuid->get<std::string>()) : std::nullopt;
  if (!parsed_uuid) {
    return make_unexpected("invalid value " + uuid->dump() + " for `library_uuid`: expected a UUID");
  }
  return Manifest{static_cast<std::uint32_t>(version->get<std::uint64_t>()), *parsed_uuid};
}

Result<Manifest, LibraryError> manifest_read(const std::filesystem::path& folder) {
  // The manifest lies in the shared folder, where anyone may have written anything.
  constexpr std::size_t kManifestMaxBytes = 1 << 20;
  const auto path = folder / kManifestFile;
  auto dir = share_dir_open(folder, platform::MissingFolders::Refuse);
  if (!dir) return make_unexpected(LibraryError::io(path, dir.error()));
  const auto bytes = platform::read_file_at(*dir, kManifestFile, kManifestMaxBytes);
  if (!bytes) return make_unexpected(LibraryError::io(path, bytes.error()));
  auto manifest = manifest_from_text(*bytes);
  if (!manifest) return make_unexpected(LibraryError::manifest_malformed(path, manifest.error()));
  return *manifest;
}

Status<LibraryError> manifest_write(const std::filesystem::path& folder, const Manifest& manifest) {
  const auto tmp = folder / "library.json.tmp";
  auto dir = share_dir_open(folder, platform::MissingFolders::Refuse);
  if (!dir) return make_unexpected(LibraryError::io(tmp, dir.error()));
  const auto written = platform::replace_file_at(*dir, tmp.filename().native(), kManifestFile, manifest_to_text(manifest));
  if (!written) return make_unexpected(LibraryError::io(tmp, written.error()));
  return {};
}

Result<RootInspection, LibraryError> library_root_inspect(const std::filesystem::path& root) {
  const auto manifest = manifest_read(dot_dir(root));
  if (manifest) {
    if (manifest->schema_version == kLibrarySchemaVersion) return RootInspection{RootInspection::Ready{manifest->library_uuid}};
    return RootInspection{RootInspection::Incompatible{manifest->schema_version}};
  }
  if (!manifest.error().is_not_found()) return make_unexpected(manifest.error());
  // A manifest directly in the root belongs to an earlier layout, whatever version it states.
  if (const auto legacy = manifest_read(root)) {
    return RootInspection{RootInspection::Incompatible{legacy->schema_version}};
  }
  return RootInspection{RootInspection::None{}};
}

Status<LibraryError> require_library_at(const std::filesystem::path& root) {
  const auto inspection = library_root_inspect(root);
  if (!inspection) return make_unexpected(inspection.error());
  if (std::holds_alternative<RootInspection::None>(inspection->state)) {
    return make_unexpected(LibraryError::io(
        root, IoError::with_message(std::errc::no_such_file_or_directory, "no library at this root")));
  }
  if (const auto* other = std::get_if<RootInspection::Incompatible>(&inspection->state)) {
    return make_unexpected(LibraryError::incompatible(root, other->schema_version));
  }
  return {};
}

}  // namespace quillory
