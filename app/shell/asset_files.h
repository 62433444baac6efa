#pragma once
// The asset protocol: "/asset/<the file's path as one URI component>" answers the file's bytes
// when the scope admits it, one byte range of it for a Range request (video seeks), streamed
// from the blocking pool so that a large original never sits in memory whole.
#include <string_view>

#include "app/shell/asset_scope.h"
#include "app/shell/http_types.h"

namespace quillory::shell {

// `encoded_path` is what follows "/asset/". Writes the whole answer; returns whether the
// connection may carry another request.
asio::awaitable<bool> asset_file_serve(boost::beast::tcp_stream& stream, const HttpRequest& request,
                                       const AssetScope& scope, std::string_view encoded_path);

}  // namespace quillory::shell
