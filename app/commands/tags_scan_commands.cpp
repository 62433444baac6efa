/*
 * Tags the open library's pending assets when the page asks for it. tags_scan_run first refuses,
 * with the reason, if tagging cannot run, then hands tag_scan_pass to scan_command as a TagScan
 * job. The pass clears outdated tags before it starts the scan job, and the page receives the
 * run's total as a plain number.
 */
#include "app/commands/tags_scan_commands.h"

#include "app/commands/scan_run.h"
#include "core/tags/tag_availability.h"
#include "core/tags/tag_scan.h"

namespace quillory {

QUILLORY_ASIO_FRAMES_BEGIN

namespace {

asio::awaitable<Result<std::uint32_t, std::string>> tag_scan_pass(std::shared_ptr<Library> library, ScanRunner runner,
                                                                  CancelFlag cancel, std::optional<std::int64_t> since,
                                                                  ScanEvents events) {
  // Tags that other vectors made are cleared first, so this pass tags their assets again.
  if (auto followed = tags_follow_vectors(*library, tag_vectors_version()); !followed) {
    co_return make_unexpected(followed.error().message());
  }
  // The library pointer is moved only here, since the step above still reads through it.
  TagScanRequest request{std::move(library), std::move(runner), std::move(cancel), since, nullptr};
  co_return co_await tag_scan_job(std::move(request), std::move(events));
}

}  // namespace

asio::awaitable<CommandOutcome> tags_scan_run(CommandCall call) {
  if (auto reason = tag_unavailable_reason()) co_return make_unexpected(std::move(*reason));
  auto ran = co_await scan_command(std::move(call), JobKind::TagScan, &tag_scan_pass);
  if (!ran) co_return make_unexpected(std::move(ran.error()));
  co_return Json(ran->total);
}

QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
