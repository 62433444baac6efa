#include "app/commands/clipboard_job.h"

#include "app/shell/main_thread.h"
#include "core/compute/oneshot.h"

namespace quillory {

asio::awaitable<Status<std::string>> clipboard_write_on_main(ClipboardWrite write) {
  auto [sender, receiver] = oneshot_channel<Status<std::string>>();
  shell::post_to_serving_main_thread([write = std::move(write), sender = std::move(sender)]() mutable {
    sender.send(write(shell::clipboard()));
  });
  Result<Status<std::string>, ChannelClosed> outcome = co_await receiver.receive();
  if (!outcome) co_return make_unexpected(std::string("receiving on a closed channel"));
  co_return std::move(*outcome);
}

}  // namespace quillory
