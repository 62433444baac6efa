/*
 * Reports, resizes and prefills the open library's thumbnail store, and serves thumbnails through
 * a URL scheme. The three commands take the library from call_library and end with its error if
 * there is none. The scheme handler instead looks the library up at each request and goes on
 * without one, so it follows a change of library without being registered again.
 */
#include "app/commands/thumbs_commands.h"

#include "app/shell/scheme_handlers.h"
#include "app/commands/library_work.h"
#include "app/state/library_state.h"
#include "core/library/device_settings.h"
#include "core/library/library.h"
#include "core/thumbnails/cache/storage_commands.h"
#include "core/thumbnails/make/thumb_protocol.h"

namespace quillory {

namespace {

// The answer carries a single header. Content-Type has a field of its own in the shell's response,
// so it goes there and any other header goes into the list. The name is compared exactly, upper
// and lower case included.
shell::SchemeResponse scheme_response(ThumbResponse answer) {
  shell::SchemeResponse response;
  response.status = answer.status;
  response.body.assign(answer.body.begin(), answer.body.end());
  if (answer.header_name == "Content-Type") {
    response.content_type = std::move(answer.header_value);
  } else {
    response.headers.emplace_back(std::move(answer.header_name), std::move(answer.header_value));
  }
  return response;
}

asio::awaitable<shell::SchemeResponse> thumb_scheme_serve(std::shared_ptr<LibraryState> state,
                                                         shell::SchemeRequest request) {
  // Stays empty while no library is open; thumb_protocol_handle is called all the same and decides
  // what to answer then.
  std::optional<ThumbLibrary> current;
  if (std::shared_ptr<Library> library = state->current_library()) {
    current = ThumbLibrary{library->root, library->thumb_store,
                           std::make_shared<CatalogThumbAssets>(library->pool, library->root)};
  }
  ThumbResponse answer = co_await thumb_protocol_handle(std::move(request.path), std::move(current));
  co_return scheme_response(std::move(answer));
}

}  // namespace

asio::awaitable<CommandOutcome> thumb_storage_status(CommandCall call) {
  Result<std::shared_ptr<Library>, std::string> library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  ThumbStorageStatus status = co_await (*library)->thumb_store->status();
  co_return CommandAnswer(thumb_storage_status_json(status));
}

asio::awaitable<CommandOutcome> thumb_storage_set_capacity(CommandCall call) {
  Result<std::shared_ptr<Library>, std::string> library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  std::shared_ptr<DeviceSettings> settings = (*library)->device_settings;
  // The lambda holds its own shared pointer to the settings, so they stay alive for as long as the
  // callback does. It also turns a LibraryError into the plain text that CapacitySettingWrite
  // returns.
  CapacitySettingWrite save = [settings](std::uint64_t capacity) -> Status<std::string> {
    Status<LibraryError> written = device_setting_set(*settings, "thumb_cache.capacity_bytes", Json(capacity));
    if (!written) return make_unexpected(written.error().message());
    return {};
  };
  Result<ThumbStorageStatus, std::string> status = co_await thumb_storage_capacity_change(
      (*library)->thumb_store, call.args.unsigned_integer("capacityBytes"), std::move(save));
  if (!status) co_return make_unexpected(std::move(status.error()));
  co_return CommandAnswer(thumb_storage_status_json(*status));
}

asio::awaitable<CommandOutcome> thumbs_prefetch(CommandCall call) {
  Result<std::shared_ptr<Library>, std::string> library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  co_await thumbs_prefetch_paths((*library)->thumb_store, (*library)->root, call.args.texts("paths"));
  co_return CommandAnswer(Json(nullptr));
}

void thumb_scheme_register(std::shared_ptr<LibraryState> state) {
  // The handler keeps the state alive while it is registered. The coroutine takes the state and
  // request by value, so both live in its own frame across the wait.
  shell::scheme_handlers().register_handler(std::string(shell::kThumbScheme), [state](shell::SchemeRequest request) {
    return thumb_scheme_serve(state, std::move(request));
  });
}

}  // namespace quillory
