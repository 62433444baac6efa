#include "core/hash/content_hash_file.h"

#include <blake3.h>

#include <atomic>
#include <vector>

namespace quillory {

namespace {

constexpr std::size_t kReadBufferBytes = 64 * 1024;

std::atomic<ContentReadObserver> read_observer{nullptr};

// Hands the file's bytes to `take` in reads of up to 64 KiB, from where the file stands to its end.
template <class Take>
Status<IoError> read_chunks(const ReadOnlyFile& file, Take&& take) {
  std::vector<std::uint8_t> buffer(kReadBufferBytes);
  for (;;) {
    const auto n = file.read_some(buffer);
    if (!n) return make_unexpected(n.error());
    if (*n == 0) return {};
    take(buffer.data(), *n);
    if (const ContentReadObserver observer = read_observer.load(std::memory_order_relaxed)) observer(file);
  }
}

ContentHash digest_of(blake3_hasher& hasher) {
  ContentHash::Bytes digest{};
  blake3_hasher_finalize(&hasher, digest.data(), digest.size());
  return ContentHash(digest);
}

}  // namespace

Result<ContentHash, IoError> content_hash_file(const std::filesystem::path& path) {
  const auto file = ReadOnlyFile::open(path);
  if (!file) return make_unexpected(file.error());
  return content_hash_opened(*file);
}

Result<ContentHash, IoError> content_hash_opened(const ReadOnlyFile& file) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  auto read = read_chunks(file, [&](const std::uint8_t* bytes, std::size_t n) { blake3_hasher_update(&hasher, bytes, n); });
  if (!read) return make_unexpected(read.error());
  return digest_of(hasher);
}

Result<ReadContent, IoError> content_read(const ReadOnlyFile& file, std::uint64_t keep_limit) {
  auto length = file.length();
  if (!length) return make_unexpected(length.error());
  ReadContent out;
  if (*length <= keep_limit) {
    out.bytes.emplace();
    out.bytes->reserve(static_cast<std::size_t>(*length));
  }
  auto read = read_chunks(file, [&](const std::uint8_t* bytes, std::size_t n) {
    out.size += n;
    // A file that grew past the limit while it was read keeps nothing.
    if (out.bytes && out.size > keep_limit) out.bytes.reset();
    if (out.bytes) out.bytes->append(reinterpret_cast<const char*>(bytes), n);
  });
  if (!read) return make_unexpected(read.error());
  return out;
}

IoError file_changed_while_read() {
  return IoError::with_message(std::errc::resource_unavailable_try_again,
                               "the file changed while it was read, so it is left for the next scan");
}

void content_read_observer_set(ContentReadObserver observer) {
  read_observer.store(observer, std::memory_order_relaxed);
}

ContentHash content_hash_bytes(std::string_view bytes) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, bytes.data(), bytes.size());
  return digest_of(hasher);
}

}  // namespace quillory
