#pragma once
// A model server on a loopback port for the download tests: each path answers in one of the
// ways a real server can go wrong, and every request's path and User-Agent is kept.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
  ModelServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~ModelServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    acceptor_.join();
    {
      std::lock_guard guard(mutex_);
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : connections_) t.join();
  }
  ModelServer(const ModelServer&) = delete;
  ModelServer& operator=(const ModelServer&) = delete;

  void route(const std::string& path, Serve how, std::string body = {}) {
    std::lock_guard guard(mutex_);
    routes_[path] = {how, std::move(body)};
  }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<ServedRequest> requests() const {
    std::lock_guard guard(mutex_);
    return requests_;
  }

  // A loopback port that nothing listens on.
  static std::uint16_t refused_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
  }

 private:
  struct Route {
    Serve how = Serve::NotFound;
    std::string body;
  };

  void accept_loop() {
    while (!stopping_) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      std::lock_guard guard(mutex_);
      open_.push_back(fd);
      connections_.emplace_back([this, fd] {
        answer(fd);
        std::lock_guard inner(mutex_);
        open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
        ::close(fd);
      });
    }
  }

  bool send_all(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
      const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  void answer(int fd) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      head.append(buffer, static_cast<std::size_t>(got));
    }
    ServedRequest request;
    const std::size_t first = head.find(' ');
    request.path = head.substr(first + 1, head.find(' ', first + 1) - first - 1);
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (const auto at = lower.find("\r\nuser-agent: "); at != std::string::npos) {
      request.user_agent = head.substr(at + 14, head.find("\r\n", at + 2) - at - 14);
    }
    Route route;
    {
      std::lock_guard guard(mutex_);
      requests_.push_back(request);
      if (auto it = routes_.find(request.path); it != routes_.end()) route = it->second;
    }
    const std::string& body = route.body;
    const std::string length = std::to_string(body.size());
    switch (route.how) {
      case Serve::Exact:
        send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\nConnection: close\r\n\r\n" + body);
        return;
      case Serve::NotFound:
        send_all(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
        return;
      case Serve::LongerLength:
        send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size() + 1000) +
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
        send_all(fd, text + "0\r\n\r\n");
        return;
      }
      case Serve::Drip:
        if (!send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\nConnection: close\r\n\r\n")) return;
        for (char c : body) {
          if (stopping_ || !send_all(fd, std::string(1, c))) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return;
      case Serve::Redirect:
        send_all(fd, "HTTP/1.1 302 Found\r\nLocation: " + body + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
      case Serve::Stall:
        if (!send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\nConnection: close\r\n\r\n")) return;
        while (!stopping_ && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
        return;
    }
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::vector<ServedRequest> requests_;
  std::vector<int> open_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace quillory::testing
