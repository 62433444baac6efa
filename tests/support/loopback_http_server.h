#pragma once
// A small HTTP/1.1 server on a loopback port for the tests that talk to web services: every
// connection is read up to its body, kept, and answered on its own thread by the test's
// responder, which writes whatever bytes the case needs (a plain answer or a broken one).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quillory::testing {

struct SeenRequest {
  std::string method;
  std::string target;
  std::string headers;  // the header block as sent, lower-cased
  std::string body;
  std::string original_headers;  // the header block as sent

  // The value of a header, named in lower case; empty when absent.
  std::string header(std::string_view name) const {
    const std::string key = "\r\n" + std::string(name) + ": ";
    const auto at = headers.find(key);
    if (at == std::string::npos) return {};
    const auto from = at + key.size();
    return original_headers.substr(from, original_headers.find("\r\n", from) - from);
  }
};

// One open connection, as the responder sees it.
class LoopbackConnection {
 public:
  LoopbackConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

  bool stopping() const { return stopping_; }
  // False once the client has gone.
  bool send(std::string_view text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
      const ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Sleeps in short steps so that stopping the server is never held up; false when stopped.
  bool pause(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !stopping_;
  }
  // Holds the connection open until the client closes it or the server stops.
  void hold() {
    char buffer[256];
    while (!stopping_ && ::recv(fd_, buffer, sizeof buffer, 0) > 0) {
    }
  }

 private:
  int fd_;
  const std::atomic<bool>& stopping_;
};

struct CannedAnswer {
  int status = 200;
  std::string reason = "OK";
  std::string body;
  std::chrono::milliseconds stall{0};  // wait this long before answering
};

class LoopbackHttpServer {
 public:
  using Responder = std::function<void(const SeenRequest&, LoopbackConnection&)>;
  using Handler = std::function<CannedAnswer(const SeenRequest&)>;

  explicit LoopbackHttpServer(Responder responder) : responder_(std::move(responder)) {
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
  // Each request gets the handler's status and body, after its stall.
  explicit LoopbackHttpServer(Handler handler)
      : LoopbackHttpServer(Responder([handler = std::move(handler)](const SeenRequest& request,
                                                                     LoopbackConnection& connection) {
          const CannedAnswer reply = handler(request);
          if (!connection.pause(reply.stall)) return;
          connection.send("HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason +
                          "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                          "\r\nConnection: close\r\n\r\n" + reply.body);
        })) {}
  ~LoopbackHttpServer() {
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
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<SeenRequest> requests() const {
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

  void answer(int fd) {
    std::string data;
    char buffer[4096];
    std::size_t header_end = std::string::npos;
    std::size_t wanted = 0;
    for (;;) {
      if (header_end != std::string::npos && data.size() >= header_end + 4 + wanted) break;
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      data.append(buffer, static_cast<std::size_t>(got));
      if (header_end == std::string::npos && (header_end = data.find("\r\n\r\n")) != std::string::npos) {
        std::string lower = data.substr(0, header_end);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (const auto at = lower.find("content-length:"); at != std::string::npos) {
          wanted = std::stoul(lower.substr(at + 15));
        }
      }
    }
    SeenRequest request;
    request.original_headers = data.substr(0, header_end);
    const std::string& head = request.original_headers;
    const std::size_t first = head.find(' ');
    request.method = head.substr(0, first);
    request.target = head.substr(first + 1, head.find(' ', first + 1) - first - 1);
    request.headers = head;
    for (char& c : request.headers) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    request.body = data.substr(header_end + 4, wanted);
    {
      std::lock_guard guard(mutex_);
      requests_.push_back(request);
    }
    LoopbackConnection connection(fd, stopping_);
    responder_(request, connection);
  }

  Responder responder_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<SeenRequest> requests_;
  std::vector<int> open_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace quillory::testing
