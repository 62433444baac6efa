/*
 * Carries one page's traffic in both directions over its WebSocket. Incoming, run reads a message,
 * handle_text parses it, and a frame with an id becomes a call with its own PagePeer, while one
 * with an event is broadcast to the main pages. Outgoing, answers, channel messages and events all
 * reach enqueue, which starts write_queued when no writer is active. gone_ stops sending and is
 * set by a failed write, a full queue or the end of reading; ended_ is set by run alone and
 * releases the watchers. accept has to complete before run starts.
 */
#include "app/shell/page_socket.h"

#include <exception>
#include <string>
#include <utility>

#include <boost/asio/redirect_error.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "app/shell/frame_ids.h"
#include "app/shell/shell_config.h"
#include "app/shell/shell_operations.h"
#include "app/shell/shell_server.h"
#include "core/observability/log.h"

namespace quillory::shell {
namespace {

constexpr std::string_view kTarget = "quillory::shell";
// Calls are small JSON objects; a page never needs more.
constexpr std::size_t kFrameLimit = 4 * 1024 * 1024;
// What may wait for a page that does not read: far beyond what a reading page leaves queued,
// so that only a page that stopped reading reaches it.
constexpr std::size_t kQueueLimit = 128 * 1024 * 1024;

// enqueue adds this sum and write_queued subtracts it, so both must keep using the same count or
// queued_bytes_ would drift.
std::size_t frame_bytes(const std::string& text, const std::vector<std::uint8_t>& bytes) {
  return text.size() + bytes.size();
}

}  // namespace

// executor_ is read from the member socket_, since the parameter has been moved from by then; this
// relies on socket_ being declared before executor_.
PageSocket::PageSocket(WebSocketStream socket, WindowLabel window, std::shared_ptr<ServerCore> core)
    : socket_(std::move(socket)), window_(window), core_(std::move(core)), executor_(socket_.get_executor()) {
  // A longer message makes the read in run fail, which ends the connection. The limit is 4,194,304
  // bytes and applies to what the page sends, not to its answers.
  socket_.read_message_max(kFrameLimit);
  // One frame per message: a grid page in 4 KB fragments cost a write and a wake-up each.
  socket_.auto_fragment(false);
}

asio::awaitable<void> PageSocket::accept(const HttpRequest& request) {
  // Set before the handshake, so that the time limits cover async_accept as well.
  socket_.set_option(boost::beast::websocket::stream_base::timeout::suggested(boost::beast::role_type::server));
  co_await socket_.async_accept(request, asio::use_awaitable);
}

asio::awaitable<void> PageSocket::run() {
  boost::beast::flat_buffer buffer;
  for (;;) {
    boost::system::error_code error;
    co_await socket_.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
    if (error) break;
    // Binary messages from the page are dropped unread.
    if (socket_.got_text()) handle_text(boost::beast::buffers_to_string(buffer.data()));
    // async_read appends to the buffer, so without this the next message would be joined to the
    // one just handled.
    buffer.consume(buffer.size());
  }
  {
    std::lock_guard lock(mutex_);
    gone_ = true;
    ended_ = true;
    queue_.clear();
  }
  // Called after the block above has released mutex_, because run_gone_watchers locks it again.
  run_gone_watchers();
}

void PageSocket::run_gone_watchers() {
  std::vector<UniqueFunction<void()>> watchers;
  {
    std::lock_guard lock(mutex_);
    // Taking the whole list under the lock means a watcher is posted at most once, even when run
    // and on_gone get here together.
    watchers.swap(gone_watchers_);
  }
  // A stopped server's main thread may be gone with it; the program is ending then.
  if (core_->stopped.load()) return;
  for (UniqueFunction<void()>& watcher : watchers) core_->options.main_thread->post(std::move(watcher));
}

bool PageSocket::send_event(std::string_view event, const Json& payload) {
  return send_text(json_write_compact(Json{{"event", event}, {"payload", payload}}));
}

// Adds the watcher and reads ended_ in one locked step, so none is lost: either run has yet to end
// and will find it, or this call posts it. It tests ended_ and not gone_, so after a failed write
// the watcher still waits for the read loop.
void PageSocket::on_gone(UniqueFunction<void()> gone) {
  bool ended = false;
  {
    std::lock_guard lock(mutex_);
    gone_watchers_.push_back(std::move(gone));
    ended = ended_;
  }
  if (ended) run_gone_watchers();
}

void PageSocket::close_socket() {
  boost::system::error_code ignored;
  // Closes the TCP socket directly, without a WebSocket closing handshake.
  boost::beast::get_lowest_layer(socket_).socket().close(ignored);
}

bool PageSocket::send_text(std::string text) {
  return enqueue(Frame{std::move(text), {}, false}, nullptr);
}

bool PageSocket::send_text_then_binary(std::string text, std::vector<std::uint8_t> bytes) {
  // Lives on this stack only; enqueue moves its contents out before it returns.
  Frame binary{{}, std::move(bytes), true};
  return enqueue(Frame{std::move(text), {}, false}, &binary);
}

// Pushes both frames under one lock, so that no other thread's frame can come between a text frame
// and its binary part. True means queued, not delivered.
bool PageSocket::enqueue(Frame first, Frame* second) {
  const std::size_t size =
      frame_bytes(first.text, first.bytes) + (second != nullptr ? frame_bytes(second->text, second->bytes) : 0);
  {
    std::lock_guard lock(mutex_);
    if (gone_) return false;
    // Checked before the frame is added, so that one large answer still reaches a reading page.
    if (queued_bytes_ >= kQueueLimit) {
      close_unread();
      return false;
    }
    // The count may pass the bound once: with 134,217,727 bytes waiting, a frame of 10,000,000 is
    // still queued, and the next one, whatever its size, closes the page.
    queued_bytes_ += size;
    queue_.push_back(std::move(first));
    if (second != nullptr) queue_.push_back(std::move(*second));
    // The running writer will find these frames, because it clears writing_ in the same locked
    // step in which it sees the queue empty.
    if (writing_) return true;
    writing_ = true;
  }
  asio::co_spawn(executor_, write_queued(shared_from_this()), asio::detached);
  return true;
}

void PageSocket::close_unread() {
  log_warn(kTarget, "closed the socket of a page that does not read what the program sends",
           {{"window", std::string(window_label_text(window_))}, {"queued_bytes", std::to_string(queued_bytes_)}});
  // From here enqueue refuses before it reaches the bound, so the warning is logged once per page.
  // ended_ stays unset until run's read fails.
  gone_ = true;
  queue_.clear();
  // The session's read then fails and the connection ends as if the page had gone; the socket
  // is only touched on its own executor.
  asio::post(executor_, [self = shared_from_this()] {
    boost::system::error_code ignored;
    boost::beast::get_lowest_layer(self->socket_).socket().shutdown(asio::socket_base::shutdown_both, ignored);
  });
}

// Only one runs at a time, kept so by writing_, because the stream allows one pending write. The
// self parameter keeps the socket alive while the coroutine is suspended.
asio::awaitable<void> PageSocket::write_queued(std::shared_ptr<PageSocket> self) {
  for (;;) {
    std::deque<Frame> batch;
    {
      std::lock_guard lock(self->mutex_);
      if (self->queue_.empty() || self->gone_) {
        self->writing_ = false;
        self->queue_.clear();
        co_return;
      }
      // Senders go on filling the emptied queue_ while this batch is written. The batch still
      // counts in queued_bytes_, so a page that stalls in the middle of it can reach the bound.
      batch.swap(self->queue_);
    }
    for (Frame& frame : batch) {
      boost::system::error_code error;
      // The message type stays set on the stream, so it is chosen again for each frame.
      self->socket_.binary(frame.binary);
      if (frame.binary) {
        co_await self->socket_.async_write(asio::buffer(frame.bytes), asio::redirect_error(asio::use_awaitable, error));
      } else {
        co_await self->socket_.async_write(asio::buffer(frame.text), asio::redirect_error(asio::use_awaitable, error));
      }
      // Locked after the await and released at the end of each pass, so mutex_ is not held while
      // the coroutine is suspended.
      std::lock_guard lock(self->mutex_);
      if (error) {
        self->gone_ = true;
        self->writing_ = false;
        self->queue_.clear();
        co_return;
      }
      if (!self->gone_) self->queued_bytes_ -= frame_bytes(frame.text, frame.bytes);
    }
  }
}

void PageSocket::handle_text(const std::string& text) {
  // A stopped server hands nothing more to the dispatcher.
  if (core_->stopped.load()) return;
  Result<Json, std::string> frame = json_parse_strict(text);
  if (!frame || !frame->is_object()) {
    // Text that does not parse brings its own error; JSON such as [1] parses and gets the fixed
    // reason.
    const std::string reason = frame ? std::string("the frame is not a JSON object") : frame.error();
    // A call whose id can still be read gets its answer, or the page would wait for it forever.
    const std::vector<Json> ids = unreadable_frame_ids(text);
    for (const Json& id : ids) answer_refused(id, "the call cannot be read: " + reason);
    if (ids.empty()) log_warn(kTarget, "a page sent a frame that cannot be read", {{"reason", reason}});
    return;
  }
  // A frame with both keys is a call; one with neither is dropped without an answer.
  if (frame->contains("id")) {
    handle_call(*frame);
  } else if (frame->contains("event")) {
    handle_page_event(*frame);
  }
}

// Used where there is no PagePeer, so its one-answer rule does not apply: the caller must return
// without running the call.
void PageSocket::answer_refused(const Json& id, const std::string& reason) {
  send_text(json_write_compact(Json{{"id", id}, {"error", reason}}));
}

void PageSocket::handle_call(const Json& frame) {
  const Json& id = frame["id"];
  const std::optional<std::int64_t> call_id = frame_id_read(id);
  if (!call_id) {
    answer_refused(id, std::string(call_id_rule()));
    return;
  }
  // From here the page is owed one answer: when the last reference to the peer goes without one,
  // its destructor sends an error.
  auto peer = std::make_shared<PagePeer>(shared_from_this(), *call_id);
  const auto cmd = frame.find("cmd");
  if (cmd == frame.end() || !cmd->is_string()) {
    peer->answer_error(Json("a call needs a command name"));
    return;
  }
  const std::string command = cmd->get<std::string>();
  const auto args = frame.find("args");
  // Missing args count as an empty object, but args that are present as null or an array are
  // refused.
  if (args != frame.end() && !args->is_object()) {
    peer->answer_error(Json("the arguments of " + command + " are not an object"));
    return;
  }
  // Tested before the dispatcher, so a program command with the name of a shell operation would
  // not be reached.
  if (is_shell_operation(command)) {
    answer_shell_operation(peer, command, args == frame.end() ? Json::object() : *args, *core_->options.main_thread);
    return;
  }
  InvokedCall call{command, args == frame.end() ? Json::object() : *args, false, peer};
  // When no main_thread_free function is set, no command counts as free and each one goes through
  // the main thread.
  const bool main_thread_free = core_->options.main_thread_free && core_->options.main_thread_free(command);
  // If call A is waiting for the main thread and a free call B arrives, the count is 1, so B is
  // posted behind A instead of starting first.
  if (main_thread_free && main_thread_calls_.load() == 0) {
    dispatch_call(*core_, std::move(call), *peer);
    return;
  }
  // Raised before the post, so that the next frame read already sees this call as waiting.
  main_thread_calls_.fetch_add(1);
  core_->options.main_thread->post([self = shared_from_this(), call = std::move(call), peer = std::move(peer)]() mutable {
    dispatch_call(*self->core_, std::move(call), *peer);
    self->main_thread_calls_.fetch_sub(1);
  });
}

void PageSocket::dispatch_call(ServerCore& core, InvokedCall call, PagePeer& peer) {
  // Copied because the call is moved into the dispatcher before the name is needed for the error.
  const std::string name = call.command;
  if (!core.options.dispatch(std::move(call)) && !peer.answered()) {
    peer.answer_error(Json(command_not_found_text(name)));
  }
}

void PageSocket::handle_page_event(const Json& frame) {
  const auto event = frame.find("event");
  if (!event->is_string()) return;
  const auto target = frame.find("target");
  const bool targeted = target != frame.end();
  const std::string_view operation = targeted ? "event:emit_to" : "event:emit";
  // The splash window's list lacks both event operations, so its events stop here.
  if (!window_may_call(window_label_text(window_), operation)) {
    log_warn(kTarget, "a page may not send events", {{"window", std::string(window_label_text(window_))}});
    return;
  }
  // Only main pages listen to events.
  if (targeted && !(target->is_string() && target->get<std::string>() == "main")) return;
  const auto payload = frame.find("payload");
  // A missing payload is sent as null, and the target is not passed on.
  const Json message{{"event", *event}, {"payload", payload == frame.end() ? Json() : *payload}};
  // The sender is not left out: a main page also receives the events it emits.
  core_->broadcast_text(WindowLabel::Main, json_write_compact(message));
}

namespace {

// Numbers its messages in the order they are queued; the end carries how many were sent.
class PageChannel final : public Channel {
 public:
  PageChannel(std::shared_ptr<PageSocket> socket, std::int64_t id) : socket_(std::move(socket)), id_(id) {}
  ~PageChannel() override {
    // After three messages with indexes 0, 1 and 2 this sends an end of 3, from which the page can
    // tell whether it has them all.
    socket_->send_text(json_write_compact(Json{{"channel", id_}, {"end", next_index_}}));
  }

  bool send(const Json& message) override {
    // Serialised before locking, so that a large message does not hold up other senders on this
    // channel.
    const std::string body = json_write_compact(message);
    // The index and the queue position must agree, or the page would wait for a gap.
    std::lock_guard lock(mutex_);
    std::string text = "{\"channel\":" + std::to_string(id_) + ",\"index\":" + std::to_string(next_index_) +
                       ",\"message\":" + body + "}";
    // A refused message leaves next_index_ as it was, so the end counts only what was queued.
    if (!socket_->send_text(std::move(text))) return false;
    ++next_index_;
    return true;
  }

 private:
  std::shared_ptr<PageSocket> socket_;
  std::int64_t id_;
  std::mutex mutex_;
  std::uint64_t next_index_ = 0;  // guarded by mutex_ (read unguarded only by the destructor)
};

}  // namespace

PagePeer::PagePeer(std::shared_ptr<PageSocket> socket, std::int64_t call_id)
    : socket_(std::move(socket)), call_id_(call_id) {}

PagePeer::~PagePeer() {
  if (!answered()) answer_error(Json("the program ended the call without an answer"));
}

WindowLabel PagePeer::window() const { return socket_->window(); }

std::shared_ptr<PageLink> PagePeer::page() const { return socket_; }

std::shared_ptr<Channel> PagePeer::channel(std::int64_t channel_id) {
  std::lock_guard lock(channels_mutex_);
  // Held weakly, so the peer does not keep a channel open. While the program holds it, the same id
  // gives the same object and its numbering continues; after that a new channel starts at 0.
  std::weak_ptr<Channel>& slot = channels_[channel_id];
  if (std::shared_ptr<Channel> open = slot.lock()) return open;
  auto made = std::make_shared<PageChannel>(socket_, channel_id);
  slot = made;
  return made;
}

void PagePeer::answer_json(std::string json_text) {
  // The claim comes before the sending, so when two threads answer at once only one frame goes
  // out.
  if (!first_answer()) return;
  // An empty text would make the frame unreadable; the page reads it as no value.
  if (json_text.empty()) json_text = "null";
  // The text is put into the frame unparsed, so it must already be valid JSON.
  socket_->send_text("{\"id\":" + std::to_string(call_id_) + ",\"ok\":" + json_text + "}");
}

void PagePeer::answer_bytes(std::vector<std::uint8_t> bytes) {
  if (!first_answer()) return;
  // The size is read before bytes is moved. For call 7 with 1024 bytes the page gets
  // {"id":7,"bytes":1024} and then the binary frame, which follows even when it is empty.
  std::string text = "{\"id\":" + std::to_string(call_id_) + ",\"bytes\":" + std::to_string(bytes.size()) + "}";
  socket_->send_text_then_binary(std::move(text), std::move(bytes));
}

void PagePeer::answer_error(const Json& error) {
  if (!first_answer()) return;
  socket_->send_text(json_write_compact(Json{{"id", call_id_}, {"error", error}}));
}

std::string command_not_found_text(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

}  // namespace quillory::shell
