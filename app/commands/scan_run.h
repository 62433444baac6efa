#pragma once
// What the text and tag scan commands share: the pass's messages sent to the page's channel in
// order, the scan state built from the library state, and the run itself under the machine-
// learning job runner, skipped when another computer holds the lease or a scan of the same kind
// already runs in this process.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/commands/ml_job_runner.h"
#include "app/dispatch/command_call.h"
#include "core/scan/scan_pass.h"

namespace quillory {

// The optional `importedSinceUnixMs` argument.
std::optional<std::int64_t> scan_since_argument(const CommandCall& call);
ScanEvents scan_events_to_channel(std::shared_ptr<shell::Channel> channel);
ScanRunner scan_runner_for(const LibraryState& state, std::shared_ptr<Library> library);

struct ScanRunOutcome {
  bool ran = false;  // false: another computer's lease or a scan already running
  std::uint32_t total = 0;
};

// The pass is made per run with the runner's cancel flag.
using ScanPassMaker = std::function<asio::awaitable<Result<std::uint32_t, std::string>>(CancelFlag)>;

// What one kind of scan runs, given the library, its scan state, the cancel flag, the since time
// and where its messages go.
using ScanJob = asio::awaitable<Result<std::uint32_t, std::string>> (*)(std::shared_ptr<Library>, ScanRunner,
                                                                         CancelFlag, std::optional<std::int64_t>,
                                                                         ScanEvents);

// The whole of a scan command: its state, library, `onEvent` and `importedSinceUnixMs`, then
// scan_command_run with the kind's running flag.
asio::awaitable<Result<ScanRunOutcome, std::string>> scan_command(CommandCall call, JobKind kind, ScanJob job);

asio::awaitable<Result<ScanRunOutcome, std::string>> scan_command_run(LibraryState& state,
                                                                      std::shared_ptr<Library> library, JobKind kind,
                                                                      std::atomic<bool>& running, ScanPassMaker pass);

}  // namespace quillory
