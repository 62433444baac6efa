#include "app/shell/page_peer.h"

#include <string>
#include <utility>

#include "app/shell/page_socket.h"

namespace quillory::shell {
namespace {

// Numbers its messages in the order they are queued; the end carries how many were sent.
class PageChannel final : public Channel {
 public:
  PageChannel(std::shared_ptr<PageSocket> socket, std::int64_t id) : socket_(std::move(socket)), id_(id) {}
  ~PageChannel() override {
    socket_->send_text(json_write_compact(Json{{"channel", id_}, {"end", next_index_}}));
  }

  bool send(const Json& message) override {
    const std::string body = json_write_compact(message);
    // The index and the queue position must agree, or the page would wait for a gap.
    std::lock_guard lock(mutex_);
    std::string text = "{\"channel\":" + std::to_string(id_) + ",\"index\":" + std::to_string(next_index_) +
                       ",\"message\":" + body + "}";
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
  std::weak_ptr<Channel>& slot = channels_[channel_id];
  if (std::shared_ptr<Channel> open = slot.lock()) return open;
  auto made = std::make_shared<PageChannel>(socket_, channel_id);
  slot = made;
  return made;
}

void PagePeer::answer_json(std::string json_text) {
  if (!first_answer()) return;
  // An empty text would make the frame unreadable; the page reads it as no value.
  if (json_text.empty()) json_text = "null";
  socket_->send_text("{\"id\":" + std::to_string(call_id_) + ",\"ok\":" + json_text + "}");
}

void PagePeer::answer_bytes(std::vector<std::uint8_t> bytes) {
  if (!first_answer()) return;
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
