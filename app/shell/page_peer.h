#pragma once
// The CallPeer of one call frame, and the progress channels it opens: each answer and message
// is serialised on the sender's thread and queued on the page's socket.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "app/shell/invoked_call.h"

namespace quillory::shell {

class PageSocket;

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
