#pragma once
// A model server on a loopback port for the download tests: each path answers in one of the
// ways a real server can go wrong, and every request's path and User-Agent is kept.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/loopback_http_server.h"

namespace quillory::testing {

enum class Serve {
  Exact,         // the body with its length
  NotFound,      // 404 Not Found
  LongerLength,  // states more bytes than it sends, then closes
  Chunked,       // chunked, no length stated
  Drip,          // the length, then one byte every 100 ms
  Stall,         // the length, then nothing until the connection is closed
  Redirect,      // 302 to the body, taken as the address
};

struct ServedRequest {
  std::string path;
  std::string user_agent;
};

class ModelServer {
 public:
  void route(const std::string& path, Serve how, std::string body = {}) {
    std::lock_guard guard(mutex_);
    routes_[path] = {how, std::move(body)};
  }
  std::string base_url() const { return server_.base_url(); }
  std::vector<ServedRequest> requests() const {
    std::vector<ServedRequest> served;
    for (const SeenRequest& seen : server_.requests()) served.push_back({seen.target, seen.header("user-agent")});
    return served;
  }

  // A loopback port that nothing listens on.
  static std::uint16_t refused_port() { return LoopbackHttpServer::refused_port(); }

 private:
  struct Route {
    Serve how = Serve::NotFound;
    std::string body;
  };

  void answer(const SeenRequest& request, LoopbackConnection& connection) {
    Route route;
    {
      std::lock_guard guard(mutex_);
      if (auto it = routes_.find(request.target); it != routes_.end()) route = it->second;
    }
    const std::string& body = route.body;
    const std::string length = std::to_string(body.size());
    switch (route.how) {
      case Serve::Exact:
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\nConnection: close\r\n\r\n" + body);
        return;
      case Serve::NotFound:
        connection.send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
        return;
      case Serve::LongerLength:
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size() + 1000) +
                        "\r\nConnection: close\r\n\r\n" + body);
        return;
      case Serve::Chunked: {
        std::string text = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        for (std::size_t at = 0; at < body.size(); at += 1000) {
          const std::string piece = body.substr(at, 1000);
          char size[32];
          std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
          text += size + piece + "\r\n";
        }
        connection.send(text + "0\r\n\r\n");
        return;
      }
      case Serve::Drip:
        if (!connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\nConnection: close\r\n\r\n")) return;
        for (char c : body) {
          if (connection.stopping() || !connection.send(std::string(1, c))) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return;
      case Serve::Redirect:
        connection.send("HTTP/1.1 302 Found\r\nLocation: " + body + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
      case Serve::Stall:
        if (!connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\nConnection: close\r\n\r\n")) return;
        connection.hold();
        return;
    }
  }

  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  // Last, so that it stops before the routes it reads go.
  LoopbackHttpServer server_{
      LoopbackHttpServer::Responder([this](const SeenRequest& request, LoopbackConnection& connection) {
        answer(request, connection);
      })};
};

}  // namespace quillory::testing
