#include "mlrt/file_digests.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>

#include "core/base/json_io.h"
#include "core/base/path_text.h"
#include "mlrt/model_store.h"
#include "platform/files.h"

namespace quillory {

namespace {

// A memory holds a few entries per catalogued file; anything larger is not one of ours.
constexpr std::size_t kMemoryLimit = 256 * 1024;

// What must be unchanged for a remembered digest to be the file's.
struct FileFacts {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool operator==(const FileFacts&) const = default;
  Json to_json(const std::string& digest) const {
    return json_object({{"size", size}, {"mtime_ns", mtime_ns}, {"device", device}, {"inode", inode}, {"sha256", digest}});
  }
  bool matches(const Json& entry) const {
    auto same = [&entry](const char* key, auto value) {
      auto it = entry.find(key);
      return it != entry.end() && it->is_number_integer() && it->get<decltype(value)>() == value;
    };
    return entry.is_object() && same("size", size) && same("mtime_ns", mtime_ns) && same("device", device) &&
           same("inode", inode);
  }
};

// None when there is no file; errno otherwise.
Result<std::optional<FileFacts>, int> file_facts(const std::filesystem::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) {
    if (errno == ENOENT) return std::optional<FileFacts>{};
    return make_unexpected(errno);
  }
  return std::optional<FileFacts>(FileFacts{static_cast<std::uint64_t>(facts.st_size),
                                            static_cast<std::int64_t>(facts.st_mtim.tv_sec) * 1'000'000'000 +
                                                facts.st_mtim.tv_nsec,
                                            static_cast<std::uint64_t>(facts.st_dev),
                                            static_cast<std::uint64_t>(facts.st_ino)});
}

// One read-modify-write of a memory at a time in this process; another process writing its own
// view at the same time at worst makes a file be hashed once more.
std::mutex& memory_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::filesystem::path memory_path(const std::filesystem::path& file) { return file.parent_path() / kFileDigestsName; }

Json memory_read(const std::filesystem::path& memory) {
  Result<std::string, IoError> text = platform::read_file(memory, kMemoryLimit);
  if (!text) return Json::object();
  Result<Json, std::string> value = json_parse_strict(*text);
  return value && value->is_object() ? std::move(*value) : Json::object();
}

std::optional<std::string> remembered(const std::filesystem::path& path, const FileFacts& facts) {
  std::lock_guard guard(memory_mutex());
  const Json memory = memory_read(memory_path(path));
  auto entry = memory.find(path_text(path.filename()));
  if (entry == memory.end() || !facts.matches(*entry)) return std::nullopt;
  auto digest = entry->find("sha256");
  if (digest == entry->end() || !digest->is_string()) return std::nullopt;
  return digest->get<std::string>();
}

void remember(const std::filesystem::path& path, const FileFacts& facts, const std::string& digest) {
  std::lock_guard guard(memory_mutex());
  const std::filesystem::path memory = memory_path(path);
  Json entries = memory_read(memory);
  entries[path_text(path.filename())] = facts.to_json(digest);
  std::filesystem::path tmp = memory;
  tmp += ".tmp";
  // A memory that cannot be written only costs a hash next time.
  (void)platform::replace_file(tmp, memory, json_write_compact(entries));
}

std::string read_failure(const std::filesystem::path& path, const std::error_code& error) {
  return "could not read " + path_text(path) + ": " + error.message();
}

}  // namespace

Result<std::optional<std::string>, std::string> file_digest_remembered(const std::filesystem::path& path) {
  auto before = file_facts(path);
  if (!before) return make_unexpected(read_failure(path, std::error_code(before.error(), std::generic_category())));
  if (!*before) return std::optional<std::string>{};
  if (std::optional<std::string> known = remembered(path, **before)) return known;
  auto digest = file_sha256_hex(path);
  if (!digest) return make_unexpected(read_failure(path, digest.error()));
  // Remembered only when the file did not change while it was read.
  auto after = file_facts(path);
  if (after && *after && **after == **before) remember(path, **before, *digest);
  return std::optional<std::string>(std::move(*digest));
}

void file_digest_remember(const std::filesystem::path& path, const std::string& digest) {
  auto facts = file_facts(path);
  if (facts && *facts) remember(path, **facts, digest);
}

}  // namespace quillory
