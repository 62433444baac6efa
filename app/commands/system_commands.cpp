#include "app/commands/system_commands.h"

#include "app/services/opener.h"

namespace quillory {

// GCC 12 reports a mismatched delete for Asio coroutine frames of some result types; Asio
// allocates and frees the frame with its own pair of operators, so the report is false.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<CommandOutcome> system_open_url(CommandCall call) {
  Status<std::string> opened = co_await open_web_url_blocking(call.args.text("url"));
  if (!opened) co_return make_unexpected(std::move(opened.error()));
  co_return Json(nullptr);
}
#pragma GCC diagnostic pop

}  // namespace quillory
