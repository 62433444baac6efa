/*
 * Fills in missing picture sizes in the catalogue from the first bytes of the image files. The
 * work runs in three steps: rows lacking a width or height are collected, their files are read on
 * the blocking pool, and the sizes found are written back by id. Each file's leading bytes choose
 * the parser, which takes the size from those bytes or follows offsets through the open file. A
 * picture that yields no size is skipped without an error, so its row stays as it was and is
 * picked up again by the next run.
 */
#include "core/library/dimension_backfill.h"

#include <fcntl.h>
#include <unistd.h>
#include <webp/decode.h>

#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/base/io_error.h"
#include "core/base/path_text.h"
#include "core/compute/task.h"
#include "core/decode/raw_extensions.h"
#include "core/library/library_error.h"
#include "core/library/library_paths.h"
#include "core/observability/log.h"

namespace quillory {
namespace {

// Positional reads of one file; short reads past the end give false.
class HeaderFile {
 public:
  explicit HeaderFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~HeaderFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Copying is off because two objects holding one descriptor would both close it.
  HeaderFile(const HeaderFile&) = delete;
  HeaderFile& operator=(const HeaderFile&) = delete;

  bool is_open() const { return fd_ >= 0; }

  // Fills the whole buffer or gives false. pread may return fewer bytes than asked, hence the
  // loop, and it leaves the descriptor's own position alone, so calls may come in any order. After
  // false the buffer may be partly overwritten.
  bool read(std::uint64_t offset, std::uint8_t* out, std::size_t length) const {
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Up to `length` bytes from offset 0.
  std::vector<std::uint8_t> prefix(std::size_t length) const {
    // The buffer is shrunk to what was really read, so a short file gives a short vector and
    // callers must check its size before indexing.
    std::vector<std::uint8_t> bytes(length);
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = ::pread(fd_, bytes.data() + done, length - done, static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
  }

 private:
  int fd_;
};

// The bytes are widened to unsigned 32 bits before the shift, so a high top byte can't reach a
// sign bit. The bytes 01 F4 read as 500 here and as 62465 in le16.
std::uint32_t be16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t be32(const std::uint8_t* p) { return (be16(p) << 16) | be16(p + 2); }
std::uint32_t le16(const std::uint8_t* p) { return (std::uint32_t{p[1]} << 8) | p[0]; }
std::uint32_t le32(const std::uint8_t* p) { return (le16(p + 2) << 16) | le16(p); }

// A zero edge counts as no size at all, so a damaged header can't put a zero into the catalogue.
std::optional<PictureSize> sized(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  return PictureSize{width, height};
}

bool starts_with(const std::vector<std::uint8_t>& bytes, std::string_view magic) {
  if (bytes.size() < magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(magic[i])) return false;
  }
  return true;
}

// The frame header (SOFn) found by walking the marker segments.
std::optional<PictureSize> jpeg_size(const HeaderFile& file) {
  // Starts behind the two-byte start marker that the caller has already matched.
  std::uint64_t pos = 2;
  std::array<std::uint8_t, 9> b{};
  // The cap bounds the number of reads on a file made of endless fill bytes or tiny segments; a
  // fill byte uses up a turn too.
  for (int segments = 0; segments < 100'000; ++segments) {
    if (!file.read(pos, b.data(), 2) || b[0] != 0xFF) return std::nullopt;
    const std::uint8_t marker = b[1];
    if (marker == 0xFF) {  // fill byte
      pos += 1;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length follows
      pos += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end or scan before any frame
    if (!file.read(pos + 2, b.data(), 2)) return std::nullopt;
    const std::uint32_t length = be16(b.data());
    // The length counts its own two bytes, so less than 2 is malformed.
    if (length < 2) return std::nullopt;
    // C4, C8 and CC lie in the same range but aren't frame headers: C4 holds Huffman tables, CC
    // arithmetic coding settings, and C8 is reserved.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // The five bytes are the sample precision, then height, then width, which is why the width
      // is taken from offset 3 and the height from offset 1.
      if (!file.read(pos + 4, b.data(), 5)) return std::nullopt;
      return sized(be16(b.data() + 3), be16(b.data() + 1));
    }
    // The two marker bytes aren't part of the length: a segment at 2 with length 16 puts the next
    // marker at 20.
    pos += 2 + length;
  }
  return std::nullopt;
}

std::optional<PictureSize> bmp_size(const std::vector<std::uint8_t>& h) {
  if (h.size() < 26) return std::nullopt;
  const std::uint32_t header_size = le32(h.data() + 14);
  // The old 12-byte header stores both edges as unsigned 16-bit numbers; the later ones use signed
  // 32-bit numbers.
  if (header_size == 12) return sized(le16(h.data() + 18), le16(h.data() + 20));
  if (header_size < 40) return std::nullopt;
  const auto width = static_cast<std::int32_t>(le32(h.data() + 18));
  const auto height = static_cast<std::int32_t>(le32(h.data() + 22));  // negative: top-down rows
  // INT32_MIN is refused because its absolute value doesn't fit an int. A height of -600 passes
  // and becomes 600.
  if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
  return sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(std::abs(height)));
}

// The largest picture of the icon directory.
std::optional<PictureSize> ico_size(const HeaderFile& file, const std::vector<std::uint8_t>& h) {
  if (h.size() < 6) return std::nullopt;
  const std::uint32_t count = le16(h.data() + 4);
  std::optional<PictureSize> best;
  std::array<std::uint8_t, 2> entry{};
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!file.read(6 + std::uint64_t{i} * 16, entry.data(), 2)) return std::nullopt;
    // An edge is one byte in the directory, so 256 is written as 0.
    const PictureSize size{entry[0] == 0 ? 256u : entry[0], entry[1] == 0 ? 256u : entry[1]};
    // Areas are compared in 64 bits; on a tie the earlier entry stays.
    if (!best || std::uint64_t{size.width} * size.height > std::uint64_t{best->width} * best->height) best = size;
  }
  return best;
}

// ImageWidth and ImageLength of the first image file directory (classic TIFF).
std::optional<PictureSize> tiff_size(const HeaderFile& file, const std::vector<std::uint8_t>& h) {
  // Indexing before the size check relies on the caller having matched the four-byte signature.
  const bool little = h[0] == 'I';
  auto u16 = [little](const std::uint8_t* p) { return little ? le16(p) : be16(p); };
  auto u32 = [little](const std::uint8_t* p) { return little ? le32(p) : be32(p); };
  if (h.size() < 8) return std::nullopt;
  const std::uint64_t ifd = u32(h.data() + 4);
  std::array<std::uint8_t, 12> b{};
  if (!file.read(ifd, b.data(), 2)) return std::nullopt;
  const std::uint32_t entries = u16(b.data());
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  for (std::uint32_t i = 0; i < entries && !(width && height); ++i) {
    if (!file.read(ifd + 2 + std::uint64_t{i} * 12, b.data(), 12)) return std::nullopt;
    const std::uint32_t tag = u16(b.data());
    const std::uint32_t type = u16(b.data() + 2);
    if (tag != 256 && tag != 257) continue;
    std::optional<std::uint32_t> value;
    // A 16-bit value sits in the first two bytes of the four-byte field, so it must be read at its
    // own width: in a big-endian file 0F A0 00 00 is 4000, while a 32-bit read would give
    // 262144000. Any other type leaves the edge unset.
    if (type == 3) value = u16(b.data() + 8);
    if (type == 4) value = u32(b.data() + 8);
    (tag == 256 ? width : height) = value;
  }
  if (!width || !height) return std::nullopt;
  return sized(*width, *height);
}

std::optional<PictureSize> webp_size(const std::vector<std::uint8_t>& h) {
  int width = 0;
  int height = 0;
  if (WebPGetInfo(h.data(), h.size(), &width, &height) == 0) return std::nullopt;
  return sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

struct SizeRow {
  std::string id;
  std::string original_path;
  std::optional<std::int64_t> orientation;
};

struct SizeFix {
  std::string id;
  PictureSize size;
};

// The size of the upright picture: a quarter turn (orientations 5 to 8) swaps the edges.
std::optional<SizeFix> upright_size(const std::filesystem::path& root, const SizeRow& row) {
  // Rows may come from another computer's snapshot: a path leaving the root is not read.
  auto file = library_path_resolve_checked(root, row.original_path);
  if (!file) return std::nullopt;
  auto size = image_header_size(*file);
  if (!size) return std::nullopt;
  // A missing orientation counts as 1, upright. With orientation 6, a stored 4000 x 3000 becomes
  // 3000 x 4000.
  const std::int64_t orientation = row.orientation.value_or(1);
  if (orientation >= 5 && orientation <= 8) std::swap(size->width, size->height);
  return SizeFix{row.id, *size};
}

// Gathers the rows in memory first, so the query is finished before the slow file reads begin. A
// row with just one edge missing is included, and both edges are then rewritten.
Result<std::vector<SizeRow>, LibraryError> rows_without_size(const db::Pool& pool) {
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(LibraryError::database(connection.error().text()));
  auto query = (*connection)->prepare(
      "SELECT id, original_path, orientation FROM assets WHERE width IS NULL OR height IS NULL");
  if (!query) return make_unexpected(LibraryError::database(query.error().text()));
  std::vector<SizeRow> rows;
  for (;;) {
    auto row = query->step();
    if (!row) return make_unexpected(LibraryError::database(row.error().text()));
    if (!*row) return rows;
    rows.push_back(SizeRow{query->column_text(0), query->column_text(1), query->column_optional_int64(2)});
  }
}

Status<LibraryError> store_sizes(const db::Pool& pool, const std::vector<SizeFix>& fixes) {
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(LibraryError::database(connection.error().text()));
  auto update = (*connection)->prepare("UPDATE assets SET width = ?1, height = ?2 WHERE id = ?3");
  if (!update) return make_unexpected(LibraryError::database(update.error().text()));
  for (const SizeFix& fix : fixes) {
    // The one prepared statement serves all rows, and SQLite refuses new bindings on a statement
    // that has run until it is reset.
    update->reset();
    auto done = update->bind_int64(1, fix.size.width);
    if (done) done = update->bind_int64(2, fix.size.height);
    if (done) done = update->bind_text(3, fix.id);
    if (done) done = update->run();
    if (!done) return make_unexpected(LibraryError::database(done.error().text()));
  }
  return {};
}

// Pool and root are taken by value because the coroutine outlives the call that starts it and
// needs its own copies across the suspension.
asio::awaitable<Status<LibraryError>> backfill(db::Pool pool, std::filesystem::path root) {
  auto rows = rows_without_size(pool);
  if (!rows) co_return make_unexpected(rows.error());
  if (rows->empty()) co_return Status<LibraryError>{};
  auto read_sizes = [rows = std::move(*rows), root]() {
    std::vector<SizeFix> out;
    for (const SizeRow& row : rows) {
      if (auto fix = upright_size(root, row)) out.push_back(std::move(*fix));
    }
    return out;
  };
  auto fixes = co_await run_blocking(std::move(read_sizes));
  // This is a failure of the blocking task itself; a file that can't be read is merely absent from
  // the fixes.
  if (!fixes) {
    co_return make_unexpected(LibraryError::io(
        "<dimension backfill>", IoError::with_message(std::errc::io_error, fixes.error().text())));
  }
  co_return store_sizes(pool, *fixes);
}

}  // namespace

std::optional<PictureSize> image_header_size(const std::filesystem::path& file_path) {
  // Must come before the signature checks, since many RAW files begin like a TIFF and would be
  // taken for one.
  if (is_raw_extension(file_path.native())) return std::nullopt;
  const HeaderFile file(file_path);
  if (!file.is_open()) return std::nullopt;
  // The fixed-offset formats need far less than 64 bytes; JPEG, ICO and TIFF read further through
  // the file.
  const std::vector<std::uint8_t> h = file.prefix(64);
  if (h.size() >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) return jpeg_size(file);
  if (starts_with(h, "\x89PNG\r\n\x1a\n") && h.size() >= 24 && h[12] == 'I' && h[13] == 'H') {
    return sized(be32(h.data() + 16), be32(h.data() + 20));
  }
  if ((starts_with(h, "GIF87a") || starts_with(h, "GIF89a")) && h.size() >= 10) {
    return sized(le16(h.data() + 6), le16(h.data() + 8));
  }
  if (starts_with(h, "BM")) return bmp_size(h);
  if (h.size() >= 4 && h[0] == 0 && h[1] == 0 && h[2] == 1 && h[3] == 0) return ico_size(file, h);
  // The length is given explicitly because a zero byte inside the signature would otherwise end
  // the text early.
  if (starts_with(h, std::string_view("II*\0", 4)) || starts_with(h, std::string_view("MM\0*", 4))) {
    return tiff_size(file, h);
  }
  // RIFF also wraps sound and video, so the form name at offset 8 decides.
  if (starts_with(h, "RIFF") && h.size() >= 12 && std::string_view(reinterpret_cast<const char*>(h.data() + 8), 4) == "WEBP") {
    return webp_size(h);
  }
  return std::nullopt;
}

asio::awaitable<void> dimension_backfill(db::Pool pool, std::filesystem::path root) {
  auto repair = backfill(std::move(pool), std::move(root));
  auto done = co_await std::move(repair);
  if (!done) log_warn("quillory::library", "asset dimension backfill failed", {{"error", done.error().message()}});
}

}  // namespace quillory
