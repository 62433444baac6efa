#include "app/commands/system_commands.h"

#include "app/services/opener.h"
#include "core/compute/asio.h"

namespace quillory {

QUILLORY_ASIO_FRAMES_BEGIN
asio::awaitable<CommandOutcome> system_open_url(CommandCall call) {
  Status<std::string> opened = co_await open_web_url_blocking(call.args.text("url"));
  if (!opened) co_return make_unexpected(std::move(opened.error()));
  co_return Json(nullptr);
}
QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
