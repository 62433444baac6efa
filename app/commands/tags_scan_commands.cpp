#include "app/commands/tags_scan_commands.h"

#include "app/commands/scan_run.h"
#include "core/tags/tag_scan.h"

namespace quillory {

namespace {

asio::awaitable<Result<std::uint32_t, std::string>> tag_scan_pass(std::shared_ptr<Library> library, ScanRunner runner,
                                                                  CancelFlag cancel, std::optional<std::int64_t> since,
                                                                  ScanEvents events) {
  return tag_scan_job(TagScanRequest{std::move(library), std::move(runner), std::move(cancel), since, nullptr},
                      std::move(events));
}

}  // namespace

QUILLORY_ASIO_FRAMES_BEGIN

asio::awaitable<CommandOutcome> tags_scan_run(CommandCall call) {
  auto ran = co_await scan_command(std::move(call), JobKind::TagScan, &tag_scan_pass);
  if (!ran) co_return make_unexpected(std::move(ran.error()));
  co_return Json(ran->total);
}

QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
