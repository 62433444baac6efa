// Round trips through the program's real server and a page's WebSocket: a synchronous command
// (answered on the main thread, as the dispatcher runs the synchronous commands) and an
// asynchronous one (answered from a runtime task, as the dispatcher answers every other
// command), p50 and p99 over 10 000 calls each; and how many channel messages per second one
// job gets to the page. The commands answer at once, so the figures are the transport's own.
//
// Asio's epoll reactor, inlined here from the socket operations, trips GCC 12's
// null-dereference analysis on a thread-info pointer that Asio checks before use.
#pragma GCC diagnostic ignored "-Wnull-dereference"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/compute/asio.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include "app/shell/main_thread.h"
#include "app/shell/shell_server.h"
#include "core/compute/task.h"

namespace quillory {
namespace {

namespace websocket = boost::beast::websocket;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr int kCalls = 10000;
constexpr int kChannelMessages = 200000;

asio::awaitable<void> answer_later(std::shared_ptr<shell::CallPeer> peer) {
  peer->answer_json("\"system\"");
  co_return;
}

asio::awaitable<void> stream_messages(std::shared_ptr<shell::Channel> channel, std::shared_ptr<shell::CallPeer> peer) {
  const Json message{{"done", 0}, {"total", kChannelMessages}};
  for (int i = 0; i < kChannelMessages; ++i) channel->send(message);
  channel.reset();
  peer->answer_json("null");
  co_return;
}

bool bench_dispatch(shell::InvokedCall call) {
  if (call.command == "async_answer") {
    (void)spawn(answer_later(call.peer));
    return true;
  }
  if (call.command == "stream") {
    auto channel = call.peer->channel(call.args["onEvent"]["channel"].get<std::int64_t>());
    (void)spawn(stream_messages(std::move(channel), call.peer));
    return true;
  }
  if (call.command == "sync_answer") {
    call.peer->answer_json("\"system\"");
    return true;
  }
  return false;
}

// The program's server, with a GLib main loop as its main thread.
struct Program {
  Program() {
    main = std::thread([] { shell::main_loop_run(); });
    auto started = shell::ShellServer::start(shell::ShellServerOptions{&bench_dispatch, &main_thread});
    if (!started) throw std::runtime_error(started.error());
    server = std::move(*started);
  }
  ~Program() {
    server.reset();
    shell::main_loop_quit();
    main.join();
  }
  std::thread main;
  shell::GlibMainThread main_thread;
  std::unique_ptr<shell::ShellServer> server;
};

Program& program() {
  static Program running;
  return running;
}

class Page {
 public:
  Page() : socket_(io_) {
    const std::uint16_t port = program().server->port();
    socket_.next_layer().connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
    socket_.next_layer().set_option(tcp::no_delay(true));
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    socket_.set_option(websocket::stream_base::decorator(
        [origin](websocket::request_type& request) { request.set(boost::beast::http::field::origin, origin); }));
    socket_.handshake("127.0.0.1:" + std::to_string(port), "/ipc?token=" + program().server->tokens().main_token);
    socket_.text(true);
  }
  void send(const std::string& text) { socket_.write(asio::buffer(text)); }
  // Reads frames until the answer of call `id`; returns how many frames came before it.
  long read_answer(int id) {
    const std::string prefix = "{\"id\":" + std::to_string(id) + ",";
    for (long before = 0;; ++before) {
      buffer_.clear();
      socket_.read(buffer_);
      const std::string frame = boost::beast::buffers_to_string(buffer_.data());
      if (frame.rfind(prefix, 0) == 0) return before;
    }
  }

 private:
  asio::io_context io_;
  websocket::stream<tcp::socket> socket_;
  boost::beast::flat_buffer buffer_;
};

void round_trips(benchmark::State& state, const std::string& command) {
  Page page;
  std::vector<double> micros;
  micros.reserve(kCalls);
  for (auto _ : state) {
    micros.clear();
    for (int id = 1; id <= kCalls; ++id) {
      const auto start = Clock::now();
      page.send("{\"id\":" + std::to_string(id) + ",\"cmd\":\"" + command + "\",\"args\":{}}");
      page.read_answer(id);
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  state.counters["calls"] = static_cast<double>(micros.size());
}

void BM_SyncCommandRoundTrip(benchmark::State& state) { round_trips(state, "sync_answer"); }
void BM_AsyncCommandRoundTrip(benchmark::State& state) { round_trips(state, "async_answer"); }

void BM_ChannelMessageRate(benchmark::State& state) {
  Page page;
  long received = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    page.send(R"({"id":1,"cmd":"stream","args":{"onEvent":{"channel":1}}})");
    received += page.read_answer(1);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["messages_per_s"] = static_cast<double>(received) / seconds;
}

BENCHMARK(BM_SyncCommandRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsyncCommandRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelMessageRate)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillory

BENCHMARK_MAIN();
