#pragma once
// The HTTP message types of the program's server.
#include <string_view>

#include "core/compute/asio.h"

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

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

}  // namespace quillory::shell
