#include "app/commands/model_download.h"

#include <atomic>
#include <memory>

#include "app/dispatch/progress_messages.h"
#include "app/state/library_state.h"
#include "core/compute/task.h"
#include "mlrt/model_download.h"

namespace quillory {

namespace {

// Hands the download's messages to the page in order. The page's channel never blocks and
// keeps order, so the messages are written from the downloading thread as they come; once the
// page is gone the rest are dropped and the download goes on.
class DownloadForwarder {
 public:
  explicit DownloadForwarder(std::shared_ptr<shell::Channel> channel) : channel_(std::move(channel)) {}
  void operator()(const DownloadEvent& event) {
    if (gone_.load() || !channel_) return;
    if (!progress_send(*channel_, event)) gone_.store(true);
  }

 private:
  std::shared_ptr<shell::Channel> channel_;
  std::atomic<bool> gone_{false};
};

}  // namespace

std::string download_error_text(const DownloadError& error) {
  return json_write_compact(download_error_to_json(Status<DownloadError>(make_unexpected(error))));
}

Json download_error_to_json(const Status<DownloadError>& outcome) {
  if (outcome) return Json(nullptr);
  Json error{{"code", download_failure_code_text(outcome.error().code)},
             {"file", outcome.error().file},
             {"message", outcome.error().message}};
  if (outcome.error().http_status != 0) error["http_status"] = outcome.error().http_status;
  return error;
}


asio::awaitable<Status<DownloadError>> model_set_download(LibraryState& state, std::shared_ptr<shell::Channel> channel,
                                                          std::shared_ptr<const ModelSet> set) {
  auto forwarder = std::make_shared<DownloadForwarder>(std::move(channel));
  CancelFlag cancel = state.cancel_flag_take(JobKind::ModelDownload);
  std::optional<std::string> server = model_server_override(state.app_config_get().models_url);
  auto job = [set, forwarder, cancel, server = std::move(server)] {
    return download_model_set(*set, server, [&](const DownloadEvent& event) { (*forwarder)(event); }, *cancel);
  };
  auto ran = co_await run_blocking(std::move(job));
  if (!ran) co_return make_unexpected(DownloadError{"", ran.error().text(), DownloadFailureCode::Disk});
  co_return std::move(*ran);
}

asio::awaitable<CommandOutcome> model_download_run(CommandCall call, ModelSetBuilder build_set) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) co_return make_unexpected(state.error());
  Result<ModelSet, ModelStoreError> set = build_set();
  if (!set) {
    co_return make_unexpected(download_error_text(
        DownloadError{"", "could not resolve the models directory: " + set.error().message(), DownloadFailureCode::Disk}));
  }
  auto shared = std::make_shared<const ModelSet>(std::move(*set));
  std::shared_ptr<shell::Channel> channel = call.args.channel("onEvent");
  Status<DownloadError> done = co_await model_set_download(**state, std::move(channel), std::move(shared));
  if (!done) co_return make_unexpected(download_error_text(done.error()));
  co_return Json(nullptr);
}



asio::awaitable<CommandOutcome> people_models_download(CommandCall call) {
  co_return co_await model_download_run(std::move(call), &face_model_set);
}


}  // namespace quillory
