#pragma once
// A set's model file is opened only once its bytes are the catalogued ones: a file copied into
// the store by hand with other bytes (or damaged since) is refused, never loaded. Presence alone
// still counts as installed for the status queries, which never hash.
#include <filesystem>
#include <string>

#include "core/base/result.h"
#include "mlrt/model_catalogue.h"

namespace quillory {

// The file's path in the set's folder when it matches its spec's digest, or when there is no
// file (its opener reports that in its own words); else why not, in a plain sentence. The verdict of a file is kept for its identity (device, inode, size,
// modification time), so loading it again hashes nothing.
Result<std::filesystem::path, std::string> model_file_checked(const ModelSet& set, const std::string& file);

// The same for any file against an expected digest (the runtime library in the store).
Status<std::string> file_checked(const std::filesystem::path& path, const std::string& expected);

}  // namespace quillory
