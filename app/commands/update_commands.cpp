/*
 * Awaits one run of the update check and answers its result as JSON, or its error text when the
 * check fails.
 */
#include "app/commands/update_commands.h"

#include "app/services/update_check.h"
#include "core/compute/asio.h"

namespace quillory {

QUILLORY_ASIO_FRAMES_BEGIN
asio::awaitable<CommandOutcome> update_check(CommandCall) {
  Result<UpdateInfo, std::string> info = co_await update_check_run();
  if (!info) co_return make_unexpected(std::move(info.error()));
  co_return Json(update_info_json(*info));
}
QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
