#include "app/commands/derived_commands.h"

#include <memory>

#include "app/commands/library_work.h"
#include "core/compute/asio.h"
#include "core/library/library.h"

namespace quillory {


asio::awaitable<CommandOutcome> ml_lease_status(CommandCall call) {
  auto library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  auto holder = co_await ml_lease_holder(**library);
  if (!holder) co_return make_unexpected(holder.error().message());
  co_return Json{{"held_by", *holder ? Json((*holder)->device_name) : Json(nullptr)}};
}


}  // namespace quillory
