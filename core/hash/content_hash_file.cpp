#include "core/hash/content_hash_file.h"

#include <blake3.h>

#include <vector>

namespace quillory {

namespace {

constexpr std::size_t kReadBufferBytes = 64 * 1024;

}  // namespace

Result<ContentHash, IoError> content_hash_file(const std::filesystem::path& path) {
  const auto file = ReadOnlyFile::open(path);
  if (!file) return make_unexpected(file.error());
  return content_hash_opened(*file);
}

Result<ContentHash, IoError> content_hash_opened(const ReadOnlyFile& file) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  std::vector<std::uint8_t> buffer(kReadBufferBytes);
  for (;;) {
    const auto n = file.read_some(buffer);
    if (!n) return make_unexpected(n.error());
    if (*n == 0) break;
    blake3_hasher_update(&hasher, buffer.data(), *n);
  }
  ContentHash::Bytes digest{};
  blake3_hasher_finalize(&hasher, digest.data(), digest.size());
  return ContentHash(digest);
}

Result<ReadContent, IoError> content_read(const ReadOnlyFile& file, std::uint64_t keep_limit) {
  auto length = file.length();
  if (!length) return make_unexpected(length.error());
  ReadContent out;
  if (*length <= keep_limit) {
    out.bytes.emplace();
    out.bytes->reserve(static_cast<std::size_t>(*length));
  }
  std::vector<std::uint8_t> buffer(kReadBufferBytes);
  for (;;) {
    const auto n = file.read_some(buffer);
    if (!n) return make_unexpected(n.error());
    if (*n == 0) break;
    out.size += *n;
    if (out.bytes && out.size > keep_limit) out.bytes.reset();
    if (out.bytes) out.bytes->append(reinterpret_cast<const char*>(buffer.data()), *n);
  }
  return out;
}

ContentHash content_hash_bytes(std::string_view bytes) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, bytes.data(), bytes.size());
  ContentHash::Bytes digest{};
  blake3_hasher_finalize(&hasher, digest.data(), digest.size());
  return ContentHash(digest);
}

}  // namespace quillory
