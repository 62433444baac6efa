#include "mlrt/model_store.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

#include "core/base/ascii.h"
#include "core/base/path_text.h"
#include "mlrt/model_catalogue.h"
#include "platform/dirs.h"

namespace quillory {

namespace {

bool exists_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

std::string hex(const unsigned char* bytes, unsigned length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0xF]);
  }
  return text;
}

}  // namespace

std::string ModelStoreError::message() const {
  return "app data directory not found";
}

std::optional<std::filesystem::path> per_user_folder() {
  auto base = platform::user_config_base_dir();
  if (!base) return std::nullopt;
  return *base / "quillory";
}

Result<std::filesystem::path, ModelStoreError> model_store_dir() {
  auto base = per_user_folder();
  if (!base) return make_unexpected(ModelStoreError{});
  return *base / "onnx";
}

std::vector<ModelFileStatus> model_set_status(const ModelSet& set) {
  std::vector<ModelFileStatus> list;
  auto add = [&](const std::string& file) {
    const std::filesystem::path path = set.dir / file;
    list.push_back(ModelFileStatus{file, path, exists_quietly(path)});
  };
  for (const ModelSpec& spec : set.specs) add(spec.file);
  if (set.runtime) add(set.runtime->file);
  return list;
}

bool model_set_is_installed(const ModelSet& set, const std::string& file) {
  for (const ModelSpec& spec : set.specs) {
    if (spec.file == file) return exists_quietly(set.dir / file);
  }
  return false;
}

Result<Json, std::string> model_status_list_to_json(const std::vector<ModelFileStatus>& list) {
  Json models = Json::array();
  for (const ModelFileStatus& status : list) {
    if (!utf8_valid(status.path.native())) return make_unexpected(std::string("path contains invalid UTF-8 characters"));
    models.push_back(Json{{"filename", status.filename}, {"path", status.path.native()}, {"present", status.present}});
  }
  return models;
}

Result<std::string, std::error_code> file_sha256_hex(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return make_unexpected(std::error_code(errno, std::generic_category()));
  FileCloser closer{fd};
  std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return make_unexpected(std::make_error_code(std::errc::not_enough_memory));
  }
  auto block = std::make_unique<std::array<unsigned char, 65'536>>();
  for (;;) {
    const ssize_t got = ::read(fd, block->data(), block->size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return make_unexpected(std::error_code(errno, std::generic_category()));
    }
    if (got == 0) break;
    EVP_DigestUpdate(context.get(), block->data(), static_cast<std::size_t>(got));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(context.get(), digest, &length);
  return hex(digest, length);
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return hex(digest, length);
}

bool digest_equal(const std::string& computed, const std::string& expected) {
  return ascii_iequals(computed, expected);
}

bool file_digest_matches(const std::filesystem::path& path, const std::string& expected) {
  auto digest = file_sha256_hex(path);
  return digest && digest_equal(*digest, expected);
}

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
