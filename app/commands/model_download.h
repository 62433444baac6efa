#pragma once
// The model downloads: how every download command drives one, and the people feature's.
#include <functional>

#include "app/dispatch/command_call.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/model_download.h"

namespace quillory {

// How every model download command drives a download: the set built by the caller, the
// model_download cancel flag cleared, the messages forwarded to the page's channel in order,
// and the answer null or the error as a JSON object, so the page can branch on its code.
class LibraryState;

// {"code","file","message"} for an error, with "http_status" when the server answered with an
// error status; null for success.
Json download_error_to_json(const Status<DownloadError>& outcome);
// The compact JSON text of the error's object, as a command fails with it.
std::string download_error_text(const DownloadError& error);

// Downloads `set` on a blocking thread with the model_download cancel flag of `state` (cleared
// first) and every message forwarded to `channel`; when it returns, every message has been
// handed to the channel. The files come from QUILLORY_MODELS_URL when it is set, else from the
// model server saved in the configuration, else from the built-in one.
asio::awaitable<Status<DownloadError>> model_set_download(LibraryState& state, std::shared_ptr<shell::Channel> channel,
                                                          std::shared_ptr<const ModelSet> set);

using ModelSetBuilder = std::function<Result<ModelSet, ModelStoreError>()>;

// Builds the feature's set itself, so that no set crosses into the coroutine as an argument.
asio::awaitable<CommandOutcome> model_download_run(CommandCall call, ModelSetBuilder build_set);

// The people feature's model download: both face models and the inference runtime.
asio::awaitable<CommandOutcome> people_models_download(CommandCall call);

}  // namespace quillory
