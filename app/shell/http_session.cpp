/*
 * Carries one accepted connection from its first request to its close, as a coroutine that reads
 * requests in a loop. The Host header is checked before a request is routed; then it either
 * upgrades to the page's WebSocket, which ends the loop, or is answered by serve_request and may
 * be followed by another. Plain requests are let in by session cookie or window token, the
 * WebSocket by token and Origin. Failed reads and writes throw out of the awaited calls and are
 * caught in http_session, so the helpers between do not handle them.
 */
#include "app/shell/http_session.h"

#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "app/shell/asset_files.h"
#include "app/shell/embedded_assets.h"
#include "app/shell/page_socket.h"
#include "app/shell/request_checks.h"
#include "app/shell/shell_config.h"
#include "app/shell/shell_server.h"
#include "core/observability/log.h"

namespace quillory::shell {

namespace {

constexpr std::string_view kBuiltFolder = "/_app/";
constexpr std::string_view kImmutableFolder = "/_app/immutable/";

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

HttpResponse interface_file_response(const HttpRequest& request, std::string_view path,
                                     std::string_view socket_origin) {
  // Built files are asked for by exact name: a missing one is an error, not the router's page.
  const EmbeddedAsset* found = find_embedded_asset(path);
  if (found == nullptr && starts_with(path, kBuiltFolder)) {
    return text_response(request, http::status::not_found, "no such file");
  }
  const EmbeddedAsset& asset = found != nullptr ? *found : embedded_page(path);

  HttpResponse response{http::status::ok, request.version()};
  response.keep_alive(request.keep_alive());
  response.set(http::field::content_type, beast_view(asset.content_type));
  response.set(http::field::vary, "Accept-Encoding");
  response.set(beast_view(kNoSniffHeader), "nosniff");
  // Judged by the path of the asset being sent, not the one asked for, as the two can differ for a
  // fallback page. 31536000 seconds is 365 days; "no-cache" lets the browser store the file but
  // makes it revalidate before use.
  response.set(http::field::cache_control,
               starts_with(asset.path, kImmutableFolder) ? "public, max-age=31536000, immutable" : "no-cache");
  if (starts_with(asset.content_type, "text/html")) {
    response.set("Content-Security-Policy",
                 page_content_security_policy(socket_origin, asset.script_hashes));
  }
  // The assets are embedded in brotli form, so a client that takes brotli gets them as they are
  // and only the others cost a decompression. Vary is set in both cases because one URL has two
  // possible bodies.
  if (accepts_brotli(header_of(request, http::field::accept_encoding))) {
    response.set(http::field::content_encoding, "br");
    response.body().assign(asset.brotli.begin(), asset.brotli.end());
  } else {
    auto bytes = decompress_embedded_asset(asset);
    if (!bytes) return text_response(request, http::status::internal_server_error, bytes.error().message());
    response.body().assign(bytes->begin(), bytes->end());
  }
  // The order matters for HEAD: Content-Length is computed from the full body, and clearing the
  // body afterwards leaves that header in place.
  response.prepare_payload();
  if (request.method() == http::verb::head) response.body().clear();
  return response;
}

HttpResponse text_response(const HttpRequest& request, http::status status, std::string_view text) {
  HttpResponse response{status, request.version()};
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.keep_alive(request.keep_alive());
  response.body() = std::string(text);
  response.prepare_payload();
  return response;
}

// Uses the response by reference while the write is suspended, so the caller must keep it alive
// until the await returns.
asio::awaitable<void> http_send(boost::beast::tcp_stream& stream, HttpResponse& response) {
  co_await http::async_write(stream, response, asio::use_awaitable);
}

asio::awaitable<void> http_send_text(boost::beast::tcp_stream& stream, const HttpRequest& request,
                                     http::status status, std::string_view text) {
  HttpResponse response = text_response(request, status, text);
  co_await http::async_write(stream, response, asio::use_awaitable);
}

namespace {

namespace websocket = boost::beast::websocket;

constexpr std::string_view kTarget = "quillory::shell";

constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr std::size_t kRequestBodyLimit = 64 * 1024;
constexpr std::string_view kSocketPath = "/ipc";
constexpr std::string_view kAssetPrefix = "/asset/";

// A page that closes its connection ends the session this way; nothing to report.
bool is_ordinary_end(const boost::system::error_code& error) {
  // end_of_stream is a close between two requests. A close in the middle of one gives another
  // error, which http_session logs at debug level.
  return error == http::error::end_of_stream || error == asio::error::eof ||
         error == asio::error::operation_aborted || error == asio::error::connection_reset;
}

// The part after "/<scheme>/", when the path is below that scheme's prefix.
std::optional<std::string_view> below_prefix(std::string_view path, std::string_view scheme) {
  // The 2 counts the slashes around the scheme, and the size test keeps the indexing in range.
  // With scheme "abc", "/abc/x/y" has a slash at path[4] and gives "x/y", while "/abcd/x" has a
  // "d" there and gives nothing.
  if (path.size() < scheme.size() + 2 || path[0] != '/' || path.substr(1, scheme.size()) != scheme ||
      path[scheme.size() + 1] != '/') {
    return std::nullopt;
  }
  return path.substr(scheme.size() + 2);
}

// A plain request carries the session cookie, or (the first load of a window's start URL) a
// window token, which earns it the cookie.
enum class Admission { Cookie, Token, Refused };

Admission admission_of(const ServerCore& core, const HttpRequest& request, std::string_view query) {
  // The port is part of the cookie name because browsers share cookies between the ports of one
  // host. A cookie that does not match is not refused yet: the token is still tried, so a stale
  // cookie does not block a start URL.
  const std::optional<std::string_view> cookie = cookie_value(header_of(request, http::field::cookie), session_cookie_name(core.port));
  if (cookie && secret_equals(core.tokens.session_secret, *cookie)) return Admission::Cookie;
  const std::optional<std::string> token = query_value(query, "token");
  if (token && window_of_token(core.tokens, *token)) return Admission::Token;
  return Admission::Refused;
}

// Sets `closed` when the page closes the connection while its request is served: the socket turns
// readable with nothing to read. A next request that arrives (pipelined) ends the watch.
void watch_for_close(boost::beast::tcp_stream& stream, std::shared_ptr<std::atomic<bool>> closed) {
  asio::ip::tcp::socket& socket = stream.socket();
  const int descriptor = socket.native_handle();
  socket.async_wait(asio::ip::tcp::socket::wait_read,
                    [descriptor, closed = std::move(closed)](const boost::system::error_code& error) {
                      if (error == asio::error::operation_aborted) return;
                      char byte = 0;
                      // MSG_PEEK leaves the byte for the next request's parser, and MSG_DONTWAIT
                      // keeps a false wake-up from blocking the thread. A result of 0 is the end
                      // of the stream, 1 is a further request, and -1 with EAGAIN is no news.
                      const ssize_t got = ::recv(descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
                      if (error || got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) closed->store(true);
                    });
}

// Serves one request of a scheme; returns whether the connection is still open.
asio::awaitable<bool> serve_scheme(const ServerCore& core, boost::beast::tcp_stream& stream,
                                   const HttpRequest& request, std::string_view scheme, std::string_view rest,
                                   std::string_view query) {
  const std::optional<SchemeHandler> handler = core.options.schemes->find(scheme);
  if (!handler) {
    co_await http_send_text(stream, request, http::status::not_found, "not served yet");
    co_return true;
  }
  auto closed = std::make_shared<std::atomic<bool>>(false);
  SchemeRequest asked{std::string(rest), std::string(query), std::string(header_of(request, http::field::range)),
                      request.method() == http::verb::head, closed};
  watch_for_close(stream, closed);
  SchemeResponse answer = co_await (*handler)(asked);
  // Ends the watch if it is still waiting; its callback then gets operation_aborted and leaves the
  // flag alone.
  stream.socket().cancel();
  // An answer to no one: the connection ends here.
  if (closed->load()) co_return false;
  HttpResponse response{static_cast<http::status>(answer.status), request.version()};
  response.keep_alive(request.keep_alive());
  response.set(http::field::content_type, answer.content_type);
  for (const auto& [name, value] : answer.headers) response.set(name, value);
  response.body().assign(answer.body.begin(), answer.body.end());
  // Comes after the handler's headers, so that Content-Length follows the body even if they named
  // one.
  response.prepare_payload();
  if (request.method() == http::verb::head) response.body().clear();
  co_await http_send(stream, response);
  co_return true;
}

// Serves one plain request; returns whether the connection may carry another.
asio::awaitable<bool> serve_request(ServerCore& core, boost::beast::tcp_stream& stream, const HttpRequest& request) {
  const RequestTarget target = split_target(std_view(request.target()));
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    HttpResponse refused = text_response(request, http::status::method_not_allowed, "only GET and HEAD are served");
    refused.set(http::field::allow, "GET, HEAD");
    co_await http_send(stream, refused);
    co_return request.keep_alive();
  }
  // Decided ahead of the routing below, so assets, schemes and interface files share one rule. A
  // refusal still keeps the connection open if the client asked for that.
  const Admission admission = admission_of(core, request, target.query);
  if (admission == Admission::Refused) {
    co_await http_send_text(stream, request, http::status::forbidden, "forbidden");
    co_return request.keep_alive();
  }
  if (target.path == kSocketPath) {
    co_await http_send_text(stream, request, http::status::upgrade_required, "a WebSocket only");
    co_return request.keep_alive();
  }
  if (starts_with(target.path, kAssetPrefix)) {
    co_return co_await asset_file_serve(stream, request, *core.options.assets, target.path.substr(kAssetPrefix.size()));
  }
  for (const std::string_view scheme : {kThumbScheme, kMapScheme, kRenderScheme}) {
    if (const std::optional<std::string_view> rest = below_prefix(target.path, scheme)) {
      const bool open = co_await serve_scheme(core, stream, request, scheme, *rest, target.query);
      co_return open && request.keep_alive();
    }
  }
  // Only this branch decodes the path; asset_file_serve and the scheme handlers get theirs still
  // percent-encoded.
  const std::optional<std::string> path = percent_decode(target.path);
  HttpResponse response = path ? interface_file_response(request, *path, "ws://" + std::string(header_of(request, http::field::host)))
                               : text_response(request, http::status::bad_request, "malformed path");
  // The page's follow-up requests for scripts and images need no token, because this cookie admits
  // them. It has no expiry and ends with the browser session; HttpOnly hides it from scripts, and
  // SameSite=Strict keeps requests begun by other sites from carrying it. A request let in by its
  // cookie is not sent a new one.
  if (admission == Admission::Token) {
    response.set(http::field::set_cookie,
                 session_cookie_name(core.port) + "=" + core.tokens.session_secret + "; Path=/; HttpOnly; SameSite=Strict");
  }
  co_await http_send(stream, response);
  co_return request.keep_alive();
}

// The page's socket: its window's token, opened by one of the program's own pages.
std::optional<WindowLabel> socket_window(const ServerCore& core, const HttpRequest& request) {
  const RequestTarget target = split_target(std_view(request.target()));
  // Browsers let a page of any site try to open a WebSocket here, so the Origin is checked as well
  // as the token. The session cookie counts for nothing on this path.
  if (target.path != kSocketPath || !origin_allowed(header_of(request, http::field::origin), core.port)) return std::nullopt;
  const std::optional<std::string> token = query_value(target.query, "token");
  return token ? window_of_token(core.tokens, *token) : std::nullopt;
}

// The connection's page, made before the upgrade so that the session can close its socket
// after leaving the registry.
std::shared_ptr<PageSocket> page_of(std::shared_ptr<ServerCore> core, boost::beast::tcp_stream stream,
                                    WindowLabel window) {
  // The deadline set for reading the request would otherwise cut off the long-lived socket.
  stream.expires_never();
  return std::make_shared<PageSocket>(WebSocketStream{std::move(stream)}, window, std::move(core));
}

}  // namespace

asio::awaitable<void> http_session(std::shared_ptr<ServerCore> core, asio::ip::tcp::socket socket) {
  const int descriptor = socket.native_handle();
  boost::beast::tcp_stream stream{std::move(socket)};
  std::optional<ConnectionGuard> registered;
  registered.emplace(*core, descriptor);
  std::shared_ptr<PageSocket> page;
  try {
    // Outlives the single request: a read may take in bytes of the next one, and they must still
    // be there on the next turn. The parser is made anew because it holds only one message.
    boost::beast::flat_buffer buffer;
    for (;;) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(kRequestBodyLimit);
      // Renewed on each turn, so a kept-alive connection gets 60 seconds for its next request.
      // Running out makes the read throw, which ends the connection.
      stream.expires_after(kIdleTimeout);
      co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
      // The server may have been stopped while the read waited; a request that arrives then gets
      // no answer.
      if (core->stopped.load()) break;
      const HttpRequest& request = parser.get();
      if (!host_allowed(header_of(request, http::field::host), core->port)) {
        co_await http_send_text(stream, request, http::status::forbidden, "unknown host");
        break;
      }
      if (websocket::is_upgrade(request)) {
        const std::optional<WindowLabel> window = socket_window(*core, request);
        if (!window) {
          co_await http_send_text(stream, request, http::status::forbidden, "forbidden");
          break;
        }
        // The stream is moved away and page owns the connection from now on, so no path from here
        // may go back to the top of the loop.
        page = page_of(core, std::move(stream), *window);
        co_await page->accept(request);
        core->page_add(page);
        co_await page->run();
        break;
      }
      const bool open = co_await serve_request(*core, stream, request);
      if (!open) break;
    }
  } catch (const boost::system::system_error& e) {
    // A client that went away, fell silent or sent what is not HTTP; the connection ends.
    if (!is_ordinary_end(e.code())) log_debug(kTarget, "a connection ended on a transport error", {{"error", e.what()}});
  } catch (const std::exception& e) {
    log_warn(kTarget, "a connection ended on an unexpected failure", {{"error", e.what()}});
  }
  // The guard was given the descriptor number, so it goes before the socket is closed, after which
  // the system may hand the same number to a new connection. page is set even if its handshake
  // failed, and is closed all the same.
  registered.reset();
  if (page) page->close_socket();
}

}  // namespace quillory::shell
