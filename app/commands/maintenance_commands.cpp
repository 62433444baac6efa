#include "app/commands/maintenance_commands.h"

#include <memory>
#include <optional>

#include "app/commands/library_work.h"
#include "core/compute/asio.h"
#include "core/library/library.h"
#include "core/housekeeping/maintenance.h"
#include "core/housekeeping/trash_reaper.h"

namespace quillory {

CommandOutcome library_maintenance_status(const CommandCall& call) {
  auto library = call_library(call);
  if (!library) return make_unexpected(library.error());
  return maintenance_status_json(maintenance_status_read(**library));
}


asio::awaitable<CommandOutcome> library_maintenance_run(CommandCall call) {
  auto library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  const std::int64_t started = housekeeping_now(**library);
  auto ran = co_await maintenance_pass(std::move(*library), started);
  if (!ran) co_return make_unexpected(ran.error());
  co_return maintenance_result_json(*ran);
}

asio::awaitable<CommandOutcome> library_maintenance_run_if_due(CommandCall call) {
  auto library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  const std::int64_t now = housekeeping_now(**library);
  auto ran = co_await maintenance_run_if_due(std::move(*library), now);
  if (!ran) co_return make_unexpected(ran.error());
  co_return *ran ? maintenance_result_json(**ran) : Json(nullptr);
}

asio::awaitable<CommandOutcome> library_reaper_run_if_due(CommandCall call) {
  auto library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  const std::int64_t now = housekeeping_now(**library);
  auto reaped = co_await trash_reaper_run_if_due(std::move(*library), now);
  if (!reaped) co_return make_unexpected(reaped.error().message());
  co_return *reaped ? Json(**reaped) : Json(nullptr);
}


}  // namespace quillory
