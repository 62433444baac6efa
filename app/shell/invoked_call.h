#pragma once
// The boundary between the shell's transport (the loopback server and its WebSocket per page)
// and the command dispatcher. The transport builds an InvokedCall for every call frame and
// hands it to the dispatcher on the main thread; the dispatcher answers through the peer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/json_io.h"
#include "core/compute/unique_function.h"

namespace quillory::shell {

// The window a page belongs to; its socket carries that page's calls.
enum class WindowLabel { Splash, Main };

// One progress channel made by the page. Sending serialises the message and queues it on the
// page's socket behind everything sent before, so messages of a command reach the page before
// its answer. A send never blocks (callers may hold locks); it returns false once the page is
// gone. The channel's end is sent when the last holder lets go of it.
class Channel {
 public:
  virtual ~Channel() = default;
  virtual bool send(const Json& message) = 0;
};

// One page's connection while it is open, beyond any single call: without windows, the page
// shows the program's file dialogs itself and is asked through this.
class PageLink {
 public:
  virtual ~PageLink() = default;
  // {"event", "payload"} to this page alone; false once the page is gone.
  virtual bool send_event(std::string_view event, const Json& payload) = 0;
  // Runs `gone` once on the main thread after the page's connection ends (soon, if it has).
  virtual void on_gone(UniqueFunction<void()> gone) = 0;
};

// The page a call came from: answers the call once and opens its channels.
class CallPeer {
 public:
  virtual ~CallPeer() = default;
  virtual WindowLabel window() const = 0;
  // The connection the call came on; none for a call that no page made.
  virtual std::shared_ptr<PageLink> page() const = 0;
  virtual std::shared_ptr<Channel> channel(std::int64_t channel_id) = 0;
  virtual void answer_json(std::string json_text) = 0;
  virtual void answer_bytes(std::vector<std::uint8_t> bytes) = 0;
  virtual void answer_error(const Json& error) = 0;
};

struct InvokedCall {
  std::string command;
  Json args = Json::object();  // camelCase keys, as the page sent them
  bool binary_body = false;    // the call carried bytes instead of a JSON object
  std::shared_ptr<CallPeer> peer;
};

}  // namespace quillory::shell
