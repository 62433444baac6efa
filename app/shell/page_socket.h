#pragma once
// One page's WebSocket: reads the page's call and event frames, and sends everything the
// program has for the page through one ordered queue. Anything may be queued from any thread
// without waiting: the queue is written out by a writer on the socket's own executor. A page
// that lets the queue grow past its bound is closed.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell/http_session.h"
#include "app/shell/invoked_call.h"
#include "core/compute/asio.h"

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace quillory::shell {

struct ServerCore;
class PagePeer;

using WebSocketStream = boost::beast::websocket::stream<boost::beast::tcp_stream>;

class PageSocket final : public PageLink, public std::enable_shared_from_this<PageSocket> {
 public:
  PageSocket(WebSocketStream socket, WindowLabel window, std::shared_ptr<ServerCore> core);

  WindowLabel window() const { return window_; }

  // Completes the upgrade; runs on the socket's executor, like everything below.
  asio::awaitable<void> accept(const HttpRequest& request);
  // Reads frames until the page goes.
  asio::awaitable<void> run();
  // Closes the connection's socket once the read loop has ended.
  void close_socket();

  // False once the page is gone (nothing is queued then).
  bool send_text(std::string text);
  // A text frame and a binary frame directly after it.
  bool send_text_then_binary(std::string text, std::vector<std::uint8_t> bytes);

  bool send_event(std::string_view event, const Json& payload) override;
  void on_gone(UniqueFunction<void()> gone) override;

 private:
  struct Frame {
    std::string text;
    std::vector<std::uint8_t> bytes;
    bool binary = false;
  };

  bool enqueue(Frame first, Frame* second);
  // With mutex_ held: drops what waits and shuts the connection down.
  void close_unread();
  static asio::awaitable<void> write_queued(std::shared_ptr<PageSocket> self);
  void handle_text(const std::string& text);
  void handle_call(const Json& frame);
  // Hands the call to the dispatcher; "not found" when it does not know the command.
  static void dispatch_call(ServerCore& core, InvokedCall call, PagePeer& peer);
  // An error answer to a call that is not run, with its id as the page wrote it.
  void answer_refused(const Json& id, const std::string& reason);
  void handle_page_event(const Json& frame);
  // Hands the watchers of the page's end to the main thread, once the read loop has ended.
  void run_gone_watchers();

  WebSocketStream socket_;
  WindowLabel window_;
  std::shared_ptr<ServerCore> core_;
  asio::any_io_executor executor_;

  std::mutex mutex_;
  std::deque<Frame> queue_;       // guarded by mutex_
  std::size_t queued_bytes_ = 0;  // guarded by mutex_: bytes queued or being written
  bool writing_ = false;          // guarded by mutex_: a writer is draining the queue
  bool gone_ = false;             // guarded by mutex_
  bool ended_ = false;            // guarded by mutex_: the read loop has ended
  std::vector<UniqueFunction<void()>> gone_watchers_;  // guarded by mutex_
  // Calls handed to the main thread and not yet dispatched there: while there are any, the
  // page's later calls follow them through the main thread, so that calls start in page order.
  std::atomic<std::size_t> main_thread_calls_{0};
};

// The CallPeer of one call frame, and the progress channels it opens: each answer and message
// is serialised on the sender's thread and queued on the page's socket.
class PagePeer final : public CallPeer {
 public:
  PagePeer(std::shared_ptr<PageSocket> socket, std::int64_t call_id);
  // A call that nothing answered still gets an error, so the page never waits forever.
  ~PagePeer() override;

  WindowLabel window() const override;
  std::shared_ptr<PageLink> page() const override;
  std::shared_ptr<Channel> channel(std::int64_t channel_id) override;
  void answer_json(std::string json_text) override;
  void answer_bytes(std::vector<std::uint8_t> bytes) override;
  void answer_error(const Json& error) override;

  bool answered() const { return answered_.load(std::memory_order_acquire); }

 private:
  bool first_answer() { return !answered_.exchange(true, std::memory_order_acq_rel); }

  std::shared_ptr<PageSocket> socket_;
  std::int64_t call_id_;
  std::atomic<bool> answered_{false};
  std::mutex channels_mutex_;
  std::map<std::int64_t, std::weak_ptr<Channel>> channels_;  // guarded by channels_mutex_
};

// The page's text for a call whose command name is not known.
std::string command_not_found_text(std::string_view command);

}  // namespace quillory::shell
