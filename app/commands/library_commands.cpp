/*
 * Opens, creates and shows libraries for the page. The three commands that yield a library status
 * end in status_answer, which turns a failure into the command's error and a success into JSON.
 * Showing the root folder goes another way: it needs only a configured root that exists on disk,
 * and it answers null.
 */
#include "app/commands/library_commands.h"

#include <system_error>

#include "app/commands/boot_commands.h"
#include "app/opening/library_pick.h"
#include "app/opening/library_startup.h"
#include "app/services/opener.h"
#include "core/base/path_text.h"
#include "core/compute/asio.h"

namespace quillory {

namespace {

// The asset scope is widened before the status is answered, so it already covers the library when
// the page learns of it. A failed open leaves the scope as it was.
CommandOutcome status_answer(Result<LibraryStatus, std::string> status) {
  if (!status) return make_unexpected(std::move(status.error()));
  asset_scope_allow_library(*status);
  return Json(library_status_json(*status));
}

// The configured root when it is an existing folder, or the command's error text.
Result<std::filesystem::path, std::string> library_root_existing(const LibraryState& state) {
  const std::optional<std::filesystem::path> root = state.library_root_configured();
  if (!root) return make_unexpected(std::string("no library is open"));
  std::error_code ec;
  // With the error code passed in, a folder that cannot be examined gives false instead of an
  // exception, and is reported as missing too.
  if (!std::filesystem::is_directory(*root, ec)) return make_unexpected("library root is missing: " + path_text(*root));
  return *root;
}

}  // namespace


asio::awaitable<CommandOutcome> library_status(CommandCall call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) co_return make_unexpected(state.error());
  Result<BootState*, std::string> boot = boot_state_required(call);
  if (!boot) co_return make_unexpected(boot.error());
  // Both states are registered for the whole process; the handles keep them for the task.
  std::shared_ptr<LibraryState> library_state = call.states.library;
  // The pointers above serve only to report a state that is not there; the open works through
  // these shared handles, which live in the frame across the co_await.
  std::shared_ptr<BootState> boot_state = call.states.boot;
  co_return status_answer(co_await library_startup_open(*library_state, *boot_state));
}

asio::awaitable<CommandOutcome> library_create(CommandCall call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) co_return make_unexpected(state.error());
  std::optional<std::filesystem::path> folder;
  // Without a path the folder stays empty, and library_create_at is left to deal with that.
  if (call.args.given("path")) folder = std::filesystem::path(call.args.text("path"));
  std::shared_ptr<LibraryState> keep = call.states.library;
  co_return status_answer(co_await library_create_at(std::move(folder), *keep));
}

asio::awaitable<CommandOutcome> library_open_at(CommandCall call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) co_return make_unexpected(state.error());
  std::shared_ptr<LibraryState> keep = call.states.library;
  // The handle keeps the state alive while the open, which works on a reference to it, is
  // suspended.
  co_return status_answer(co_await library_open_at_path(call.args.text("path"), *keep));
}

asio::awaitable<CommandOutcome> library_root_open(CommandCall call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) co_return make_unexpected(state.error());
  // Checked before the system is asked to open it, so a root that was moved or unplugged gives a
  // clear error text.
  Result<std::filesystem::path, std::string> root = library_root_existing(**state);
  if (!root) co_return make_unexpected(root.error());
  Status<std::string> opened = co_await open_folder_blocking(std::move(*root));
  if (!opened) co_return make_unexpected(std::move(opened.error()));
  co_return Json(nullptr);
}


}  // namespace quillory
