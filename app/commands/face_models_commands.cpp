/*
 * Hands the whole call to the shared model download with face_model_set and returns its outcome
 * unchanged.
 */
#include "app/commands/face_models_commands.h"

#include "app/commands/model_download.h"

namespace quillory {

QUILLORY_ASIO_FRAMES_BEGIN

asio::awaitable<CommandOutcome> people_models_download(CommandCall call) {
  co_return co_await model_download_run(std::move(call), &face_model_set);
}

QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
