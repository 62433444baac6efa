#include "app/commands/scan_run.h"

#include "app/commands/library_work.h"
#include "app/dispatch/progress_messages.h"
#include "app/state/library_state.h"
#include "core/library/library.h"

namespace quillory {

namespace {

// The page's channel never blocks and keeps order; once it refuses a message the rest are dropped.
struct ChannelSink {
  std::shared_ptr<shell::Channel> channel;
  std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);
  void operator()(const ScanEvent& event) const {
    if (!channel || gone->load()) return;
    if (!progress_send(*channel, event)) gone->store(true);
  }
};

}  // namespace

std::optional<std::int64_t> scan_since_argument(const CommandCall& call) {
  if (!call.args.given("importedSinceUnixMs")) return std::nullopt;
  return call.args.signed_integer("importedSinceUnixMs");
}

ScanEvents scan_events_to_channel(std::shared_ptr<shell::Channel> channel) {
  const ChannelSink sink{std::move(channel)};
  return ScanEvents{
      [sink](std::uint32_t total) { sink(ScanEvent{ScanEvent::Started{total}}); },
      [sink](std::uint32_t done, std::uint32_t total) { sink(ScanEvent{ScanEvent::Progress{done, total}}); },
      [sink](std::uint32_t scanned, bool cancelled) { sink(ScanEvent{ScanEvent::Finished{scanned, cancelled}}); },
      [sink](const std::string& message) { sink(ScanEvent{ScanEvent::Failed{message}}); }};
}

ScanRunner scan_runner_for(const LibraryState& state, std::shared_ptr<Library> library) {
  ScanRunner runner;
  runner.root = library->root;
  runner.gate = state.background_activity();
  runner.share_check = ml_share_check(std::move(library));
  return runner;
}


asio::awaitable<Result<ScanRunOutcome, std::string>> scan_command_run(LibraryState& state,
                                                                      std::shared_ptr<Library> library, JobKind kind,
                                                                      std::atomic<bool>& running, ScanPassMaker pass) {
  auto holder = co_await ml_lease_holder(*library);
  if (!holder) co_return make_unexpected(holder.error().message());
  if (*holder) co_return ScanRunOutcome{};
  bool expected = false;
  if (!running.compare_exchange_strong(expected, true)) co_return ScanRunOutcome{};
  MlPass run = [&pass](const MlJobGuard&, CancelFlag cancel) { return pass(std::move(cancel)); };
  auto total = co_await ml_job_run(state, std::move(library), kind, std::move(run));
  running.store(false);
  if (!total) co_return make_unexpected(std::move(total.error()));
  co_return ScanRunOutcome{true, *total};
}

asio::awaitable<Result<ScanRunOutcome, std::string>> scan_command(CommandCall call, JobKind kind, ScanJob job) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) co_return make_unexpected(state.error());
  auto library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  const std::optional<std::int64_t> since = scan_since_argument(call);
  const ScanEvents events = scan_events_to_channel(call.args.channel("onEvent"));
  LibraryState& held = **state;
  std::shared_ptr<Library> open = *library;
  ScanPassMaker pass = [&held, open, since, &events, job](CancelFlag cancel) {
    return job(open, scan_runner_for(held, open), std::move(cancel), since, events);
  };
  std::atomic<bool>& running = kind == JobKind::OcrScan ? held.ocr_scan_running() : held.tag_scan_running();
  co_return co_await scan_command_run(held, open, kind, running, std::move(pass));
}


}  // namespace quillory
