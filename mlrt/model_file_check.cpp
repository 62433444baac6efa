#include "mlrt/model_file_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <optional>
#include <mutex>
#include <tuple>

#include "core/base/path_text.h"
#include "mlrt/model_store.h"

namespace quillory {

namespace {

using FileIdentity = std::tuple<dev_t, ino_t, off_t, std::int64_t, std::int64_t>;

struct DigestMemo {
  std::mutex mutex;
  std::map<std::string, std::pair<FileIdentity, std::string>> by_path;  // guarded by mutex
};

DigestMemo& memo() {
  static DigestMemo digests;
  return digests;
}

// None when there is no file: its opener says so in its own words.
Result<std::optional<std::string>, std::string> digest_of(const std::filesystem::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return make_unexpected("could not read " + path_text(path) + ": " + std::error_code(errno, std::generic_category()).message());
  }
  const FileIdentity identity{facts.st_dev, facts.st_ino, facts.st_size, facts.st_mtim.tv_sec, facts.st_mtim.tv_nsec};
  {
    std::lock_guard guard(memo().mutex);
    auto known = memo().by_path.find(path.native());
    if (known != memo().by_path.end() && known->second.first == identity) {
      return std::optional<std::string>(known->second.second);
    }
  }
  auto digest = file_sha256_hex(path);
  if (!digest) return make_unexpected("could not read " + path_text(path) + ": " + digest.error().message());
  std::lock_guard guard(memo().mutex);
  memo().by_path[path.native()] = {identity, *digest};
  return std::optional<std::string>(std::move(*digest));
}

}  // namespace

Status<std::string> file_checked(const std::filesystem::path& path, const std::string& expected) {
  auto digest = digest_of(path);
  if (!digest) return make_unexpected(std::move(digest.error()));
  if (*digest && !digest_equal(**digest, expected)) {
    return make_unexpected(path_text(path.filename()) + " in " + path_text(path.parent_path()) +
                           " is not the published file (expected " + expected + ", got " + **digest +
                           "), so it is not loaded: download it again to replace it");
  }
  return {};
}

Result<std::filesystem::path, std::string> model_file_checked(const ModelSet& set, const std::string& file) {
  for (const ModelSpec& spec : set.specs) {
    if (spec.file != file) continue;
    if (auto checked = file_checked(set.dir / file, spec.sha256); !checked) return make_unexpected(std::move(checked.error()));
    return set.dir / file;
  }
  return make_unexpected(file + " is not a file of this model set");
}

}  // namespace quillory
