/*
 * Builds plain-text answers and writes responses from coroutines, each of which finishes once the
 * whole message is written.
 */
#include "app/shell/http_types.h"

#include <string>

#include <boost/beast/http/write.hpp>

namespace quillory::shell {

HttpResponse text_response(const HttpRequest& request, http::status status, std::string_view text) {
  HttpResponse response{status, request.version()};
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.keep_alive(request.keep_alive());
  response.body() = std::string(text);
  // Takes the length from the body, so it must follow the assignment above: "no such file" gives a
  // Content-Length of 12.
  response.prepare_payload();
  return response;
}

// Holds only references, so the stream and the response must outlive the awaited write.
asio::awaitable<void> http_send(boost::beast::tcp_stream& stream, HttpResponse& response) {
  co_await http::async_write(stream, response, asio::use_awaitable);
}

asio::awaitable<void> http_send_text(boost::beast::tcp_stream& stream, const HttpRequest& request,
                                     http::status status, std::string_view text) {
  HttpResponse response = text_response(request, status, text);
  co_await http::async_write(stream, response, asio::use_awaitable);
}

}  // namespace quillory::shell
