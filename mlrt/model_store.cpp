#include "mlrt/model_store.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>

#include "core/base/ascii.h"
#include "core/base/path_text.h"
#include "mlrt/file_digests.h"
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

namespace {

// The digest the set expects of one of its files or of its runtime library; none for another name.
std::optional<std::string> expected_digest(const ModelSet& set, const std::string& file) {
  for (const ModelSpec& spec : set.specs) {
    if (spec.file == file) return spec.sha256;
  }
  if (set.runtime && set.runtime->file == file) return set.runtime->file_sha256;
  return std::nullopt;
}

}  // namespace

ModelFileVerdict model_file_verdict(const ModelSet& set, const std::string& file) {
  const std::optional<std::string> expected = expected_digest(set, file);
  if (!expected) return ModelFileVerdict::Missing;
  auto digest = file_digest_remembered(set.dir / file);
  if (digest && !*digest) return ModelFileVerdict::Missing;
  return digest && digest_equal(**digest, *expected) ? ModelFileVerdict::Published : ModelFileVerdict::NotPublished;
}

std::vector<ModelFileStatus> model_set_status(const ModelSet& set) {
  std::vector<ModelFileStatus> list;
  auto add = [&](const std::string& file) {
    const std::filesystem::path path = set.dir / file;
    const ModelFileVerdict verdict = model_file_verdict(set, file);
    // Something that is not a file (a folder of that name) is present, and not the published file.
    const bool present = verdict != ModelFileVerdict::Missing || exists_quietly(path);
    list.push_back(ModelFileStatus{file, path, present, verdict == ModelFileVerdict::Published});
  };
  for (const ModelSpec& spec : set.specs) add(spec.file);
  if (set.runtime) add(set.runtime->file);
  return list;
}

bool model_set_all_published(const std::vector<ModelFileStatus>& list) {
  return !list.empty() && std::all_of(list.begin(), list.end(), [](const ModelFileStatus& file) { return file.published; });
}

Json model_files_not_published(const std::vector<ModelFileStatus>& list) {
  Json names = Json::array();
  for (const ModelFileStatus& file : list) {
    if (file.present && !file.published) names.push_back(file.filename);
  }
  return names;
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
    models.push_back(Json{{"filename", status.filename},
                          {"path", status.path.native()},
                          {"present", status.present},
                          {"published", status.published}});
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

Status<std::string> file_checked(const std::filesystem::path& path, const std::string& expected) {
  auto digest = file_digest_remembered(path);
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
