#include "core/hash/content_hash_file.h"

#include <blake3.h>

#include <vector>

#include "core/hash/read_only_file.h"

namespace quillory {

namespace {

constexpr std::size_t kReadBufferBytes = 64 * 1024;

}  // namespace

Result<ContentHash, IoError> content_hash_file(const std::filesystem::path& path) {
  const auto file = ReadOnlyFile::open(path);
  if (!file) return make_unexpected(file.error());

  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  std::vector<std::uint8_t> buffer(kReadBufferBytes);
  for (;;) {
    const auto n = file->read_some(buffer);
    if (!n) return make_unexpected(n.error());
    if (*n == 0) break;
    blake3_hasher_update(&hasher, buffer.data(), *n);
  }
  ContentHash::Bytes digest{};
  blake3_hasher_finalize(&hasher, digest.data(), digest.size());
  return ContentHash(digest);
}

Result<ContentHash, std::string> content_hash_deserialize(const Json& value) {
  if (!value.is_string()) {
    return make_unexpected(std::string("invalid type: ") + value.type_name() +
                           ", expected a content hash text");
  }
  const auto& text = value.get_ref<const std::string&>();
  if (auto hash = ContentHash::from_hex(text)) return *hash;
  return make_unexpected("not a content hash: " + text);
}

}  // namespace quillory
