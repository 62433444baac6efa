#pragma once
// The digests of the files in a model folder, each computed once and remembered with the file's
// size, modification time and identity (device and inode) in the folder's "model-digests.json",
// so that the status reads and the model loaders hash a file again only when it is new or has
// changed, also after the program starts again. The memory is a cache: a missing, unreadable or
// malformed one is an empty one, and a file it cannot be written to is hashed again next time.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace quillory {

inline constexpr std::string_view kFileDigestsName = "model-digests.json";

// The SHA-256 digest of the file as 64 lower-case hex digits: the remembered one when the file's
// size, modification time and identity are those remembered with it, else computed and
// remembered. None when there is no file; why not, in a plain sentence, when it cannot be read.
Result<std::optional<std::string>, std::string> file_digest_remembered(const std::filesystem::path& path);

// Remembers the digest the caller has just computed of the file as it now is (a download that
// verified it), so that its first status read does not hash it again.
void file_digest_remember(const std::filesystem::path& path, const std::string& digest);

}  // namespace quillory
