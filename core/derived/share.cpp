#include "core/derived/share.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "core/base/path_text.h"
#include "core/library/library_paths.h"
#include "core/library/share_files.h"
#include "core/observability/log.h"
#include "core/derived/generation.h"
#include "platform/files.h"

namespace quillory {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFormatVersion = "v1";
constexpr std::string_view kArtifactSuffix = ".cbor";

IoError listing_error(const fs::path& folder, std::error_code code) {
  return IoError{code, path_text(folder) + ": " + code.message()};
}

// The hash a shard's entry names when it is the name the writer gives that hash's artifact in
// that shard (64 lower-case hex digits, the first two the shard's, and ".cbor"): a reader opens
// exactly that path, and any other spelling would be listed without being readable.
std::optional<ContentHash> artifact_name_hash(const std::string& shard, const std::string& name) {
  if (!name.ends_with(kArtifactSuffix)) return std::nullopt;
  const std::string_view digits = std::string_view(name).substr(0, name.size() - kArtifactSuffix.size());
  auto hash = ContentHash::from_hex(digits);
  if (!hash || hash->to_hex() != digits || !digits.starts_with(shard)) return std::nullopt;
  return hash;
}

// A shard is named by two lower-case hex digits; any other folder holds no artifact.
bool is_shard_name(const std::string& name) {
  return name.size() == 2 && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

Status<IoError> list_shard(const fs::path& shard, std::unordered_set<ContentHash>& hashes) {
  std::error_code code;
  fs::directory_iterator it(shard, code);
  if (code) return make_unexpected(listing_error(shard, code));
  const std::string shard_name = shard.filename().native();
  for (; it != fs::directory_iterator(); it.increment(code)) {
    if (auto hash = artifact_name_hash(shard_name, it->path().filename().native())) hashes.insert(*hash);
  }
  if (code) return make_unexpected(listing_error(shard, code));
  return {};
}

}  // namespace

fs::path derived_kind_dir(const Library& library, DerivedKind kind) {
  std::string version(kFormatVersion);
  if (kind == DerivedKind::Faces) {
    if (auto generation = faces_generation_read(library)) version += "." + *generation;
  }
  return derived_dir(library.root) / std::string(derived_kind_name(kind)) / version;
}

fs::path artifact_path(const fs::path& kind_dir, const ContentHash& hash) {
  return sharded_file_path(kind_dir, hash, kArtifactSuffix.substr(1));
}

Result<std::unordered_set<ContentHash>, IoError> artifact_hashes_list(const fs::path& kind_dir) {
  std::unordered_set<ContentHash> hashes;
  std::error_code code;
  fs::directory_iterator it(kind_dir, code);
  if (code == std::errc::no_such_file_or_directory) return hashes;
  if (code) return make_unexpected(listing_error(kind_dir, code));
  for (; it != fs::directory_iterator(); it.increment(code)) {
    std::error_code type_code;
    const bool folder = it->symlink_status(type_code).type() == fs::file_type::directory;
    if (type_code) return make_unexpected(listing_error(it->path(), type_code));
    if (!folder || !is_shard_name(it->path().filename().native())) continue;
    // One shard that cannot be read (its permissions, say) holds back none of the others; its
    // artifacts are looked for again at the next listing.
    if (auto listed = list_shard(it->path(), hashes); !listed) {
      log_warn("quillory::derived", "derived: a folder of artifacts could not be listed, it is tried again later",
               {{"error", listed.error().text()}});
    }
  }
  if (code) return make_unexpected(listing_error(kind_dir, code));
  return hashes;
}

Status<IoError> artifact_write(const fs::path& kind_dir, const ContentHash& hash, std::string_view bytes) {
  const fs::path path = artifact_path(kind_dir, hash);
  const fs::path folder = path.parent_path();
  const std::string name = path.filename().native();
  if (folder.empty() || name.empty() || !utf8_valid(name)) {
    return make_unexpected(IoError::with_message(std::errc::io_error, "an artifact path has a directory and a name"));
  }
  return share_file_publish(folder, name, bytes);
}

Result<std::string, IoError> artifact_read(const fs::path& kind_dir, const ContentHash& hash) {
  const fs::path path = artifact_path(kind_dir, hash);
  auto read = platform::read_file_below(kind_dir, path, kArtifactMaxBytes);
  if (read || read.error().code != std::errc::permission_denied) return read;
  // The reader refuses a link with the same kind as the system's own "permission denied"; only
  // the link is the file's lasting fault, the other passes and is tried again.
  std::error_code code;
  if (fs::symlink_status(path, code).type() == fs::file_type::symlink) {
    return make_unexpected(IoError::with_message(std::errc::too_many_symbolic_link_levels, read.error().text()));
  }
  return read;
}

bool artifact_read_refused(const IoError& error) {
  return error.is_too_large() || error.code == std::errc::invalid_argument ||
         error.code == std::errc::too_many_symbolic_link_levels;
}

}  // namespace quillory
