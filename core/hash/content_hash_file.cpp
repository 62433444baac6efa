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
  auto hashed = content_hash_and_read(*file, 0);
  if (!hashed) return make_unexpected(hashed.error());
  return hashed->hash;
}

Result<HashedContent, IoError> content_hash_and_read(const ReadOnlyFile& file, std::uint64_t keep_limit) {
  auto length = file.length();
  if (!length) return make_unexpected(length.error());
  HashedContent out;
  if (*length <= keep_limit) {
    out.bytes.emplace();
    out.bytes->reserve(static_cast<std::size_t>(*length));
  }
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  std::vector<std::uint8_t> buffer(kReadBufferBytes);
  for (;;) {
    const auto n = file.read_some(buffer);
    if (!n) return make_unexpected(n.error());
    if (*n == 0) break;
    blake3_hasher_update(&hasher, buffer.data(), *n);
    out.size += *n;
    // A file that grew past the limit while it was read is only hashed from there on.
    if (out.bytes && out.size > keep_limit) out.bytes.reset();
    if (out.bytes) out.bytes->append(reinterpret_cast<const char*>(buffer.data()), *n);
  }
  ContentHash::Bytes digest{};
  blake3_hasher_finalize(&hasher, digest.data(), digest.size());
  out.hash = ContentHash(digest);
  return out;
}

}  // namespace quillory
