#pragma once
// Answers for the interface's own files from the embedded table: brotli as stored when the
// client accepts it, else decompressed; pages with their content-security policy.
#include <string_view>

#include "app/shell/http_types.h"

namespace quillory::shell {

// `path` is decoded; `socket_origin` is "ws://<host>" of the request.
HttpResponse interface_file_response(const HttpRequest& request, std::string_view path,
                                     std::string_view socket_origin);

}  // namespace quillory::shell
