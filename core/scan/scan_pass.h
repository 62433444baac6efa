#pragma once
// The scan module: what the text and tag passes share, the pass loop here and the catalogue
// queries, statuses and error in scan_query.h. It uses the catalogue, the database, compute and
// jobs.
//
// The loop the text and tag passes share: count the pending assets, then batch after batch of
// the oldest, each asset after the background gate lets it through, until a batch finishes
// nothing or the pass is cancelled; the pass's results are exported after every batch. What an
// asset is and how it is read and stored are the caller's steps.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/base/saturating.h"
#include "core/compute/asio.h"
#include "core/compute/task.h"
#include "core/jobs/background_activity.h"
#include "core/jobs/cancel_flag.h"
#include "core/library/library.h"
#include "core/scan/scan_query.h"

namespace quillory {

inline constexpr std::uint32_t kScanBatchSize = 32;

// What a pass reports, in order: started, progress after each finished asset, then finished
// or failed. The sinks must not block.
struct ScanEvents {
  std::function<void(std::uint32_t total)> started;
  std::function<void(std::uint32_t done, std::uint32_t total)> progress;
  std::function<void(std::uint32_t scanned, bool cancelled)> finished;
  std::function<void(const std::string& message)> failed;
};

struct ScanRunner {
  std::filesystem::path root;
  std::uint32_t batch_size = kScanBatchSize;
  std::shared_ptr<BackgroundActivity> gate;  // none: never pauses
  MlShareCheck share_check;                  // none: always answers yes
};

// Waits while the gate holds background work back (checking at most every 250 ms); false when
// the cancel flag is set before the asset may start.
asio::awaitable<bool> scan_gate_wait(const ScanRunner& runner, const CancelFlag& cancel);
// The runner's share check, or yes.
asio::awaitable<bool> scan_share_answers(const ScanRunner& runner);

std::int64_t scan_now_ms();

// One asset's end: finished (its status left pending), or the batch stops here (the library
// folder went away; the asset stays pending).
enum class ScanItemEnd { Finished, StopBatch };

template <class Candidate>
struct ScanSteps {
  std::function<Result<std::uint32_t, std::string>()> count;                   // blocking
  std::function<Result<std::vector<Candidate>, std::string>(std::uint32_t)> batch;  // blocking; the limit
  std::function<asio::awaitable<Result<ScanItemEnd, std::string>>(const Candidate&, std::int64_t batch_time)> item;
  std::function<asio::awaitable<void>()> after_batch;
};

// A store's answer with its error as the steps carry it: the error's message.
template <class Value, class Error>
Result<Value, std::string> scan_step_answer(Result<Value, Error> answer) {
  if (!answer) return make_unexpected(answer.error().message());
  return std::move(*answer);
}

// Runs a blocking store of one asset's answer or status (a Status with message() errors); the
// asset is finished once it is stored.
template <class Job>
asio::awaitable<Result<ScanItemEnd, std::string>> scan_item_stored(Job job) {
  auto written = co_await run_blocking(std::move(job));
  if (!written) co_return make_unexpected(written.error().text());
  if (!*written) co_return make_unexpected(written->error().message());
  co_return ScanItemEnd::Finished;
}

// Stores a pass's status of one asset; the asset is finished once it is stored.
template <class Enum>
asio::awaitable<Result<ScanItemEnd, std::string>> scan_status_stored(const Library& library,
                                                                     const ScanStatusColumn<Enum>& column,
                                                                     const Uuid& id, Enum status) {
  return scan_item_stored([&library, &column, id, status] { return scan_status_set(library.pool, column, id, status); });
}

// The finished count, or the error that failed a batch (failed is sent) or the count (nothing
// is sent).
template <class Candidate>
asio::awaitable<Result<std::uint32_t, std::string>> scan_pass_run(const ScanRunner& runner, CancelFlag cancel,
                                                                  const ScanEvents& events, ScanSteps<Candidate> steps) {
  auto counted = co_await run_blocking([&steps] { return steps.count(); });
  if (!counted) co_return make_unexpected(counted.error().text());
  if (!*counted) co_return make_unexpected(std::move(counted->error()));
  const std::uint32_t total = **counted;
  events.started(total);
  std::uint32_t done = 0;
  while (true) {
    const std::int64_t batch_time = scan_now_ms();
    auto fetch = [&steps, limit = runner.batch_size] { return steps.batch(limit); };
    auto fetched = co_await run_blocking(std::move(fetch));
    Result<std::uint32_t, std::string> batch_done = std::uint32_t{0};
    if (!fetched) batch_done = make_unexpected(fetched.error().text());
    else if (!*fetched) batch_done = make_unexpected(std::move(fetched->error()));
    if (batch_done) {
      for (const Candidate& candidate : **fetched) {
        const bool open = co_await scan_gate_wait(runner, cancel);
        if (!open) break;
        auto ended = co_await steps.item(candidate, batch_time);
        if (!ended) {
          batch_done = make_unexpected(std::move(ended.error()));
          break;
        }
        if (*ended == ScanItemEnd::StopBatch) break;
        *batch_done = saturating_add(*batch_done, 1);
        events.progress(saturating_add(done, *batch_done), total);
      }
    }
    if (!batch_done) {
      events.failed(batch_done.error());
      co_return make_unexpected(std::move(batch_done.error()));
    }
    done = saturating_add(done, *batch_done);
    co_await steps.after_batch();
    if (cancel->load() || *batch_done == 0) {
      events.finished(done, cancel->load());
      co_return done;
    }
  }
}

}  // namespace quillory
