#include "app/commands/update_commands.h"

#include "app/services/update_check.h"

namespace quillory {

// GCC 12 reports a mismatched delete for Asio coroutine frames of some result types; Asio
// allocates and frees the frame with its own pair of operators, so the report is false.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<CommandOutcome> update_check(CommandCall) {
  Result<UpdateInfo, std::string> info = co_await update_check_run();
  if (!info) co_return make_unexpected(std::move(info.error()));
  co_return Json(update_info_json(*info));
}
#pragma GCC diagnostic pop

}  // namespace quillory
