#pragma once
// The asset protocol: "/asset/<the file's path as one URI component>" answers the file's bytes
// when the scope admits it, one byte range of it for a Range request (video seeks), streamed
// from the blocking pool so that a large original never sits in memory whole; with the reading
// of a Range header and the content type by extension.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "app/shell/asset_scope.h"
#include "app/shell/http_session.h"

namespace quillory::shell {

// `encoded_path` is what follows "/asset/". Writes the whole answer; returns whether the
// connection may carry another request.
asio::awaitable<bool> asset_file_serve(boost::beast::tcp_stream& stream, const HttpRequest& request,
                                       const AssetScope& scope, std::string_view encoded_path);

// The one byte range of a Range request header ("bytes=0-499", "bytes=500-", "bytes=-500").
// Several ranges, another unit or a header that does not parse is answered with the whole file.
struct ByteRange {
  enum class Kind { Whole, Part, Unsatisfiable };
  Kind kind = Kind::Whole;
  std::uint64_t first = 0;  // Part: inclusive bounds within the file
  std::uint64_t last = 0;
};

ByteRange byte_range_parse(std::string_view header, std::uint64_t file_size);

// The content type of a served original or proxy, by its extension (any case);
// "application/octet-stream" for an extension it does not know.
std::string_view file_content_type(const std::filesystem::path& path);

}  // namespace quillory::shell
