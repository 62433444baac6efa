#pragma once
// A running program server for tests, with a main thread of its own and small blocking HTTP
// and WebSocket clients that speak to it over loopback.
#include "core/compute/asio.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <cctype>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/main_thread.h"
#include "app/shell/shell_server.h"

namespace quillory::testing {

// Runs posted jobs in order on one thread, like the headless program's main thread.
class TestMainThread final : public shell::MainThread {
 public:
  TestMainThread();
  ~TestMainThread() override;
  void post(UniqueFunction<void()> job) override;
  // Blocks until everything posted so far has run.
  void drain();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<UniqueFunction<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

struct HttpAnswer {
  unsigned status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  std::string header(const std::string& name) const;
  bool has(const std::string& name) const { return headers.count(name) != 0; }
};

// One request on a fresh connection. `host` defaults to "127.0.0.1:<port>".
HttpAnswer http_request(std::uint16_t port, boost::beast::http::verb method, const std::string& target,
                        const std::map<std::string, std::string>& headers = {},
                        std::optional<std::string> host = std::nullopt);
inline HttpAnswer http_get(std::uint16_t port, const std::string& target,
                           const std::map<std::string, std::string>& headers = {}) {
  return http_request(port, boost::beast::http::verb::get, target, headers);
}

// The page's file-URL conversion: the whole path as one URI component.
inline std::string encode_component(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

struct WsFrame {
  bool text = true;
  std::string data;
};

class WsClient {
 public:
  // Throws boost::system::system_error when the upgrade is refused.
  WsClient(std::uint16_t port, const std::string& token, const std::optional<std::string>& origin);
  void send(const std::string& text);
  WsFrame read();
  // Text frames parsed as JSON, until `until` holds for one (that one included).
  std::vector<Json> read_until(const std::function<bool(const Json&)>& until);
  void close();

 private:
  asio::io_context io_;
  boost::beast::websocket::stream<asio::ip::tcp::socket> socket_;
};

// The page origin the program's own pages have.
std::string page_origin(std::uint16_t port);

// A server with the test's dispatch function; the main thread is drained before it stops.
struct ServerFixture {
  explicit ServerFixture(std::function<bool(shell::InvokedCall)> dispatch, shell::AssetScope* assets = nullptr,
                         shell::SchemeHandlers* schemes = nullptr,
                         std::function<bool(std::string_view)> main_thread_free = nullptr);
  ~ServerFixture();
  std::uint16_t port() const { return server->port(); }
  const std::string& main_token() const { return server->tokens().main_token; }
  const std::string& splash_token() const { return server->tokens().splash_token; }

  TestMainThread main_thread;
  std::unique_ptr<shell::ShellServer> server;
};

}  // namespace quillory::testing
