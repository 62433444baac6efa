// Asio's epoll reactor, inlined here from the socket operations, trips GCC 12's
// null-dereference analysis on a thread-info pointer that Asio checks before use; the
// diagnostic state must be set before the first Asio header.
#pragma GCC diagnostic ignored "-Wnull-dereference"

#include "tests/app/shell/shell_test_support.h"

#include <cctype>
#include <chrono>
#include <optional>
#include <stdexcept>

#include <boost/asio/connect.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

namespace quillory::testing {

namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using asio::ip::tcp;

TestMainThread::TestMainThread() {
  thread_ = std::thread([this] {
    for (;;) {
      UniqueFunction<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  });
}

TestMainThread::~TestMainThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TestMainThread::post(UniqueFunction<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void TestMainThread::drain() {
  std::mutex done_mutex;
  std::condition_variable done;
  bool ran = false;
  post([&] {
    std::lock_guard lock(done_mutex);
    ran = true;
    done.notify_all();
  });
  std::unique_lock lock(done_mutex);
  done.wait(lock, [&] { return ran; });
}

std::string HttpAnswer::header(const std::string& name) const {
  const auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

HttpAnswer http_request(std::uint16_t port, http::verb method, const std::string& target,
                        const std::map<std::string, std::string>& headers, std::optional<std::string> host) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
  http::request<http::string_body> request{method, target, 11};
  request.set(http::field::host, host.value_or("127.0.0.1:" + std::to_string(port)));
  for (const auto& [name, value] : headers) request.set(name, value);
  http::write(socket, request);
  boost::beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  parser.skip(method == http::verb::head);
  http::read(socket, buffer, parser);
  HttpAnswer answer;
  answer.status = parser.get().result_int();
  for (const auto& field : parser.get()) {
    std::string name(field.name_string());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    answer.headers[name] = std::string(field.value());
  }
  answer.body = parser.get().body();
  return answer;
}

WsClient::WsClient(std::uint16_t port, const std::string& token, const std::optional<std::string>& origin)
    : socket_(io_) {
  socket_.next_layer().connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
  socket_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& request) {
    if (origin) request.set(http::field::origin, *origin);
  }));
  socket_.handshake("127.0.0.1:" + std::to_string(port), "/ipc?token=" + token);
}

void WsClient::send(const std::string& text) {
  socket_.text(true);
  socket_.write(asio::buffer(text));
}

WsFrame WsClient::read() {
  // A frame that never comes fails the test instead of stalling it. One frame can stand for a
  // long step (a large HEIF decoded on a machine busy with other tests took over 30 s), so the
  // limit only has to stay below the test's own time-out.
  constexpr auto kReadLimit = std::chrono::seconds(120);
  boost::beast::flat_buffer buffer;
  std::optional<boost::system::error_code> read;
  socket_.async_read(buffer, [&read](boost::system::error_code error, std::size_t) { read = error; });
  io_.restart();
  io_.run_for(kReadLimit);
  if (!read) {
    socket_.next_layer().cancel();
    io_.restart();
    io_.run();
    throw std::runtime_error("the program sent no frame within 120 seconds");
  }
  if (*read) throw boost::system::system_error(*read);
  return WsFrame{socket_.got_text(), boost::beast::buffers_to_string(buffer.data())};
}

std::vector<Json> WsClient::read_until(const std::function<bool(const Json&)>& until) {
  std::vector<Json> frames;
  for (;;) {
    const WsFrame frame = read();
    if (!frame.text) throw std::runtime_error("a binary frame where text was expected");
    frames.push_back(Json::parse(frame.data));
    if (until(frames.back())) return frames;
  }
}

void WsClient::close() {
  // Also called from destructors, after a failed read may have left the stream unusable: an
  // error here must not end the process and hide the failure that came first.
  boost::system::error_code ignored;
  socket_.close(websocket::close_code::normal, ignored);
}

std::string page_origin(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

ServerFixture::ServerFixture(std::function<bool(shell::InvokedCall)> dispatch, shell::AssetScope* assets,
                             shell::SchemeHandlers* schemes,
                             std::function<bool(std::string_view)> main_thread_free) {
  shell::ShellServerOptions options{std::move(dispatch), &main_thread};
  options.main_thread_free = std::move(main_thread_free);
  if (assets != nullptr) options.assets = assets;
  if (schemes != nullptr) options.schemes = schemes;
  auto started = shell::ShellServer::start(std::move(options));
  if (!started) throw std::runtime_error(started.error());
  server = std::move(*started);
}

ServerFixture::~ServerFixture() {
  main_thread.drain();
  server.reset();
}

}  // namespace quillory::testing
