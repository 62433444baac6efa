#pragma once
// The HTTP side of the program's server: its message types and answers, one TCP connection
// (HTTP requests until the client closes, or the upgrade of /ipc to the page's WebSocket), and
// the answers for the interface's own files.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <memory>
#include <string_view>

#include "core/compute/asio.h"

namespace quillory::shell {

namespace http = boost::beast::http;

using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

// Beast 1.74 speaks boost::string_view; the program speaks std::string_view.
inline std::string_view std_view(boost::beast::string_view text) { return {text.data(), text.size()}; }
inline boost::beast::string_view beast_view(std::string_view text) { return {text.data(), text.size()}; }
inline std::string_view header_of(const HttpRequest& request, http::field field) { return std_view(request[field]); }

inline constexpr std::string_view kNoSniffHeader = "X-Content-Type-Options";

// A short plain-text answer (errors and refusals), with its length set.
HttpResponse text_response(const HttpRequest& request, http::status status, std::string_view text);

// Writes the answer. GCC 12 may destroy a temporary of a co_await expression twice, so every
// message that is written from a coroutine is a named object, made in here or by the caller.
asio::awaitable<void> http_send(boost::beast::tcp_stream& stream, HttpResponse& response);
asio::awaitable<void> http_send_text(boost::beast::tcp_stream& stream, const HttpRequest& request,
                                     http::status status, std::string_view text);

struct ServerCore;

asio::awaitable<void> http_session(std::shared_ptr<ServerCore> core, asio::ip::tcp::socket socket);

// Answers for the interface's own files from the embedded table: brotli as stored when the
// client accepts it, else decompressed; pages with their content-security policy.
//
// `path` is decoded; `socket_origin` is "ws://<host>" of the request.
HttpResponse interface_file_response(const HttpRequest& request, std::string_view path,
                                     std::string_view socket_origin);

}  // namespace quillory::shell
