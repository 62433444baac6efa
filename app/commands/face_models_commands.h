#pragma once
// The people feature's model download: both face models and the inference runtime.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> people_models_download(CommandCall call);

}  // namespace quillory
