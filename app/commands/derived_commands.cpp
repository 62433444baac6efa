#include "app/commands/derived_commands.h"

#include <memory>

#include "app/commands/library_work.h"
#include "core/compute/asio.h"
#include "core/library/library.h"

namespace quillory {

QUILLORY_ASIO_FRAMES_BEGIN

asio::awaitable<CommandOutcome> ml_lease_status(CommandCall call) {
  auto library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  auto read = ml_lease_holder(**library);
  auto holder = co_await std::move(read);
  if (!holder) co_return make_unexpected(holder.error().message());
  co_return Json{{"held_by", *holder ? Json((*holder)->device_name) : Json(nullptr)}};
}

QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
