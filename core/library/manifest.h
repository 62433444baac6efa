#pragma once
// The library manifest .quillory/library.json: it marks a folder as a library, names the
// library's identity and states its on-disk schema version.
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"

namespace quillory {

// The one schema version this program writes and opens.
inline constexpr std::uint32_t kLibrarySchemaVersion = 3;

struct Manifest {
  std::uint32_t schema_version = kLibrarySchemaVersion;
  Uuid library_uuid;

  bool operator==(const Manifest&) const = default;
};

// The exact bytes of library.json: two-space pretty JSON, keys schema_version then library_uuid,
// no newline at the end.
std::string manifest_to_text(const Manifest& manifest);
// Refuses a missing or repeated key, a wrong type, a version that is not an unsigned 32-bit
// integer, a text that is not a UUID and anything after the object; other keys are ignored.
Result<Manifest, std::string> manifest_from_text(std::string_view text);

// Reads folder/library.json: Io (not found when missing) or ManifestMalformed.
Result<Manifest, LibraryError> manifest_read(const std::filesystem::path& folder);
// Writes folder/library.json through library.json.tmp, flushed to the device before the rename
// so that a power cut never leaves an empty manifest. Io with the temporary path.
Status<LibraryError> manifest_write(const std::filesystem::path& folder, const Manifest& manifest);

struct RootInspection {
  struct None {};
  struct Ready {
    Uuid library_uuid;
  };
  struct Incompatible {
    std::uint32_t schema_version;
  };
  std::variant<None, Ready, Incompatible> state;
};

// What a folder holds: no library, a library this program opens, or one of another version
// (a library.json lying directly in the root is an older layout). Changes nothing on disk.
Result<RootInspection, LibraryError> library_root_inspect(const std::filesystem::path& root);

// Succeeds only for a library of the current schema version: Io "no library at this root",
// Incompatible, or the inspection's error.
Status<LibraryError> require_library_at(const std::filesystem::path& root);

}  // namespace quillory
