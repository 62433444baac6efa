/*
 * Serves one file over HTTP, whole or as a single byte range, and supplies the range and content
 * type parsing for it. asset_file_serve decodes the path, opens the file through the scope on the
 * blocking pool, chooses between 200, 206, 304 and 416, writes the header, then alternates a
 * pooled read with a network write. Size, entity tag and bytes come from the one open descriptor,
 * so a different file put at the path midway doesn't mix into the answer. Once the header is out
 * its length is binding, and a later read failure can only close the connection.
 */
#include "app/shell/asset_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/write.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/write.hpp>

#include "app/shell/request_checks.h"
#include "core/base/ascii.h"
#include "core/compute/asio.h"
#include "core/compute/task.h"
#include "platform/owned_fd.h"

namespace quillory::shell {
namespace {

// The upper bound on file bytes one answer holds in memory at a time.
constexpr std::size_t kChunkBytes = 256 * 1024;
// Armed anew before each write, so it limits how long one write may stall and not how long a whole
// transfer may take.
constexpr auto kWriteTimeout = std::chrono::seconds(60);

// An admitted and opened file. The descriptor is shared because each read job takes its own share,
// which keeps it valid for as long as a job on the pool may use it. `size` and `etag` come from
// the same fstat and so describe the same state of the file.
struct OpenedAsset {
  std::shared_ptr<platform::OwnedFd> file;
  std::filesystem::path path;
  std::uint64_t size = 0;
  std::string etag;
};

// Names this version of the file: a file replaced or rewritten at the same path gets another.
std::string entity_tag(const struct stat& info) {
  // The quotes belong to the tag, since it is compared with the raw text of the header. Device and
  // inode tell a replaced file apart, size and the modification time with nanoseconds a rewritten
  // one.
  return "\"" + std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino) + "-" + std::to_string(info.st_size) +
         "-" + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + "\"";
}

// If-None-Match names this version (weak tags compare equal, "*" matches any).
bool still_current(std::string_view if_none_match, std::string_view etag) {
  // Takes one tag per pass. For W/"a", "b" the first pass compares "a" and the second "b".
  // Splitting at commas fits the tags made here, which hold digits, dashes and a dot between their
  // quotes. An empty header matches nothing.
  while (!if_none_match.empty()) {
    const std::size_t comma = if_none_match.find(',');
    std::string_view tag = if_none_match.substr(0, comma);
    while (!tag.empty() && tag.front() == ' ') tag.remove_prefix(1);
    while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
    // The prefix goes before the comparison, so a cache that weakened the tag still matches.
    if (tag.starts_with("W/")) tag.remove_prefix(2);
    if (tag == "*" || tag == etag) return true;
    if (comma == std::string_view::npos) break;
    if_none_match.remove_prefix(comma + 1);
  }
  return false;
}

// Resolves and opens the file, then checks the scope again on what was opened: a folder
// swapped for a link between the check and the open must not lead out, and a FIFO swapped in
// for the file must not hold the thread in open(2) (hence O_NONBLOCK, and the type is judged
// on what was opened).
Result<OpenedAsset, http::status> asset_open(const AssetScope& scope, const std::string& path) {
  Result<std::filesystem::path, AssetRefusal> real = scope.resolve(path);
  if (!real) {
    switch (real.error()) {
      case AssetRefusal::Malformed: return make_unexpected(http::status::bad_request);
      case AssetRefusal::OutsideScope: return make_unexpected(http::status::forbidden);
      case AssetRefusal::NotFound: break;
    }
    return make_unexpected(http::status::not_found);
  }
  auto file =
      std::make_shared<platform::OwnedFd>(::open(real->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  // O_NOFOLLOW makes the open fail if the last component has become a link since resolve. It
  // doesn't cover the folders above, which the second resolve below does. An open that fails for
  // whatever reason, permissions included, is answered as not found.
  if (file->get() < 0) return make_unexpected(http::status::not_found);
  struct stat info {};
  if (::fstat(file->get(), &info) != 0 || !S_ISREG(info.st_mode)) return make_unexpected(http::status::not_found);
  // This link names the file that the descriptor really holds, so resolving it shows where the
  // open ended up. The result must be both within the scope and the same path as before.
  const std::string opened = "/proc/self/fd/" + std::to_string(file->get());
  Result<std::filesystem::path, AssetRefusal> again = scope.resolve(opened);
  if (!again || *again != *real) return make_unexpected(http::status::forbidden);
  return OpenedAsset{std::move(file), std::move(*real), static_cast<std::uint64_t>(info.st_size), entity_tag(info)};
}

// Returns exactly `length` bytes or an error, never a short chunk. The error is the errno, or 0
// when the file ended early. pread takes its offset as an argument, so no file position is shared
// between jobs.
Result<std::vector<std::uint8_t>, int> read_chunk(const platform::OwnedFd& file, std::uint64_t offset, std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(file.get(), bytes.data() + done, length - done, static_cast<off_t>(offset + done));
    // A signal interrupted the call before it read anything, so the same read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return make_unexpected(got < 0 ? errno : 0);
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

}  // namespace

asio::awaitable<bool> asset_file_serve(boost::beast::tcp_stream& stream, const HttpRequest& request,
                                       const AssetScope& scope, std::string_view encoded_path) {
  const std::optional<std::string> path = percent_decode(encoded_path);
  if (!path) {
    co_await http_send_text(stream, request, http::status::bad_request, "malformed path");
    co_return request.keep_alive();
  }
  // `scope` is captured by reference and has to live until the awaited job is done; the path is
  // copied into the job.
  auto open_job = [&scope, decoded = *path] { return asset_open(scope, decoded); };
  TaskResult<Result<OpenedAsset, http::status>> opened = co_await run_blocking(open_job);
  // The outer result is the pool's and becomes a 500; the inner one carries the status that
  // asset_open chose.
  if (!opened || !*opened) {
    const http::status status = opened ? opened->error() : http::status::internal_server_error;
    co_await http_send_text(stream, request, status, std_view(http::obsolete_reason(status)));
    co_return request.keep_alive();
  }
  const OpenedAsset asset = std::move(**opened);

  const ByteRange range = byte_range_parse(header_of(request, http::field::range), asset.size);
  http::response<http::empty_body> response{http::status::ok, request.version()};
  response.keep_alive(request.keep_alive());
  response.set(http::field::accept_ranges, "bytes");
  response.set(http::field::content_type, beast_view(file_content_type(asset.path)));
  response.set(beast_view(kNoSniffHeader), "nosniff");
  // Cached copies are checked each time: the viewer's preloaded neighbour and the image it then
  // shows read one original once.
  response.set(http::field::cache_control, "no-cache");
  response.set(http::field::etag, asset.etag);
  std::uint64_t first = 0;
  std::uint64_t length = asset.size;
  // A match comes before the range: a client that already holds this version gets a 304 even if it
  // asked for a part. The zero length set here and for 416 also keeps the body loop below from
  // running.
  if (still_current(header_of(request, http::field::if_none_match), asset.etag)) {
    response.result(http::status::not_modified);
    length = 0;
  } else if (range.kind == ByteRange::Kind::Unsatisfiable) {
    response.result(http::status::range_not_satisfiable);
    // The star form tells the client the real size, so it can ask again within it.
    response.set(http::field::content_range, "bytes */" + std::to_string(asset.size));
    length = 0;
  } else if (range.kind == ByteRange::Kind::Part) {
    response.result(http::status::partial_content);
    response.set(http::field::content_range, "bytes " + std::to_string(range.first) + "-" +
                                                 std::to_string(range.last) + "/" + std::to_string(asset.size));
    first = range.first;
    // Both bounds are inclusive, hence the one: 0-499 is 500 bytes.
    length = range.last - range.first + 1;
  }
  // A 304 carries no length: a cache would take it for the file's.
  if (response.result() != http::status::not_modified) response.content_length(length);
  // The serializer sends the header alone, as the body type is empty; the file's bytes are written
  // to the stream directly afterwards.
  http::response_serializer<http::empty_body> serializer{response};
  stream.expires_after(kWriteTimeout);
  co_await http::async_write_header(stream, serializer, asio::use_awaitable);
  // HEAD stops here, with the same header and length that a GET would have received.
  if (request.method() == http::verb::head) co_return request.keep_alive();

  // A length of 600000 goes out as 262144, 262144 and 75712 bytes. Each chunk is fully written
  // before the next is read, so a slow client slows the reading too.
  for (std::uint64_t sent = 0; sent < length;) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, length - sent));
    auto read_job = [file = asset.file, offset = first + sent, chunk] { return read_chunk(*file, offset, chunk); };
    TaskResult<Result<std::vector<std::uint8_t>, int>> bytes = co_await run_blocking(read_job);
    // The length is promised already: a file that shrank ends the connection.
    if (!bytes || !*bytes) co_return false;
    stream.expires_after(kWriteTimeout);
    co_await asio::async_write(stream, asio::buffer(**bytes), asio::use_awaitable);
    sent += chunk;
  }
  co_return request.keep_alive();
}

namespace {

// The whole text must be a number. from_chars takes no sign or leading space for an unsigned type,
// so "+5" and " 5" yield none, as does a value above 64 bits.
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// A header that can't be used gives the default, Whole; a well-formed one that selects nothing
// gives Unsatisfiable. With 1000 bytes, "bytes=900-2000" gives 900-999, "bytes=-300" gives
// 700-999, "bytes=1000-" is unsatisfiable and "bytes=500-100" is answered whole.
ByteRange byte_range_parse(std::string_view header, std::uint64_t file_size) {
  constexpr std::string_view kUnit = "bytes=";
  if (header.substr(0, kUnit.size()) != kUnit) return {};
  const std::string_view spec = header.substr(kUnit.size());
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) return {};
  const std::string_view first_text = spec.substr(0, dash);
  const std::string_view last_text = spec.substr(dash + 1);
  if (first_text.empty()) {
    const std::optional<std::uint64_t> suffix = number(last_text);
    if (!suffix) return {};
    if (*suffix == 0 || file_size == 0) return {ByteRange::Kind::Unsatisfiable};
    // A suffix longer than the file means all of it, and the clamp keeps the subtraction below
    // from wrapping.
    const std::uint64_t length = *suffix < file_size ? *suffix : file_size;
    return {ByteRange::Kind::Part, file_size - length, file_size - 1};
  }
  const std::optional<std::uint64_t> first = number(first_text);
  if (!first) return {};
  // The test for zero keeps the unsigned size from wrapping; an empty file is then refused by the
  // check of `first` against the size.
  std::uint64_t last = file_size == 0 ? 0 : file_size - 1;
  if (!last_text.empty()) {
    const std::optional<std::uint64_t> given = number(last_text);
    if (!given || *given < *first) return {};
    if (*given < last) last = *given;
  }
  // Comes after the end is parsed, so a malformed end gives Whole even when the start lies past
  // the file.
  if (*first >= file_size) return {ByteRange::Kind::Unsatisfiable};
  return {ByteRange::Kind::Part, *first, last};
}

namespace {

// Keys must be lower case and keep their dot, because they are compared exactly with the
// lowercased extension.
constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
    {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},      {".png", "image/png"},
    {".gif", "image/gif"},        {".webp", "image/webp"},      {".avif", "image/avif"},
    {".heic", "image/heic"},      {".heif", "image/heif"},      {".jxl", "image/jxl"},
    {".tif", "image/tiff"},       {".tiff", "image/tiff"},      {".bmp", "image/bmp"},
    {".ico", "image/x-icon"},     {".svg", "image/svg+xml"},    {".mp4", "video/mp4"},
    {".m4v", "video/mp4"},        {".mov", "video/quicktime"},  {".webm", "video/webm"},
    {".mkv", "video/x-matroska"}, {".avi", "video/x-msvideo"},  {".mts", "video/mp2t"},
    {".m2ts", "video/mp2t"},      {".3gp", "video/3gpp"},       {".json", "application/json"},
    {".txt", "text/plain; charset=utf-8"},
};

}  // namespace

std::string_view file_content_type(const std::filesystem::path& path) {
  // Only the last extension counts, dot included: "a.tar.JPG" gives ".jpg". A name without one
  // gives an empty string, which matches no entry.
  const std::string extension = ascii_lowercase(path.extension().string());
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return type;
  }
  return "application/octet-stream";
}

}  // namespace quillory::shell
