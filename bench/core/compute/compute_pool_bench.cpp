// The cost of handing one small job to the background pool and getting its value back: through
// compute_run_background from a runtime task, and by a raw submit for comparison.
#include <benchmark/benchmark.h>

#include <future>
#include <latch>

#include "core/compute/compute_pools.h"
#include "core/compute/run_background.h"
#include "core/compute/task.h"

namespace quillory {
namespace {

constexpr int kBatch = 1000;

void per_job(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["per_job"] = benchmark::Counter(static_cast<double>(state.iterations() * kBatch),
                                                 benchmark::Counter::kIsRate |
                                                     benchmark::Counter::kInvert);
}

asio::awaitable<long> run_background_batch() {
  long sum = 0;
  for (int i = 0; i < kBatch; ++i) {
    auto job = [i] { return i; };
    sum += (co_await compute_run_background(std::move(job))).value();
  }
  co_return sum;
}

// One job at a time, awaited by a task on the runtime.
void BM_ComputeRunBackground(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(block_on(run_background_batch()));
  per_job(state);
}
BENCHMARK(BM_ComputeRunBackground)->UseRealTime();

asio::awaitable<long> run_blocking_batch() {
  long sum = 0;
  for (int i = 0; i < kBatch; ++i) {
    auto job = [i] { return i; };
    sum += (co_await run_blocking(std::move(job))).value();
  }
  co_return sum;
}

// The same through the runtime's blocking pool.
void BM_RunBlocking(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(block_on(run_blocking_batch()));
  per_job(state);
}
BENCHMARK(BM_RunBlocking)->UseRealTime();

// One job at a time from a plain thread that blocks on a future.
void BM_PoolSubmitRoundTrip(benchmark::State& state) {
  auto pool = compute_pools_read().background();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      std::promise<int> answer;
      auto future = answer.get_future();
      pool->submit([&answer, i] { answer.set_value(i); });
      benchmark::DoNotOptimize(future.get());
    }
  }
  per_job(state);
}
BENCHMARK(BM_PoolSubmitRoundTrip)->UseRealTime();

// A whole batch queued at once: the pool's queue without the round trip.
void BM_PoolSubmitBatch(benchmark::State& state) {
  auto pool = compute_pools_read().background();
  for (auto _ : state) {
    std::latch done(kBatch);
    for (int i = 0; i < kBatch; ++i) pool->submit([&done] { done.count_down(); });
    done.wait();
  }
  per_job(state);
}
BENCHMARK(BM_PoolSubmitBatch)->UseRealTime();

}  // namespace
}  // namespace quillory

BENCHMARK_MAIN();
