// What the catalogue's SQLite layer costs: borrowing a pooled connection (with its liveness
// check), one small write transaction under WAL, and creating a catalogue with all migrations.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/support/scratch_main.h"
#include "core/library/catalog.h"
#include "core/db/transaction.h"

namespace {

using namespace quillory;

std::filesystem::path bench_dir() {
  static const auto dir = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("quillory-catalog-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return dir;
}

void BM_PoolAcquireRelease(benchmark::State& state) {
  auto pool = catalog_connect(bench_dir() / "acquire" / "catalog.db");
  if (!pool) {
    state.SkipWithError(pool.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    auto connection = pool->acquire();
    benchmark::DoNotOptimize(connection);
  }
  catalog_discard(*pool, bench_dir() / "acquire" / "catalog.db");
}
BENCHMARK(BM_PoolAcquireRelease);

void BM_ImmediateInsertCommit(benchmark::State& state) {
  const auto file = bench_dir() / "insert" / "catalog.db";
  auto pool = catalog_initialize(file);
  if (!pool) {
    state.SkipWithError(pool.error().message().c_str());
    return;
  }
  {
    auto connection = pool->acquire();
    auto insert =
        (*connection)->prepare("INSERT INTO sync_outbox (op_json, enqueued_ms) VALUES (?1, ?2)");
    std::int64_t n = 0;
    for (auto _ : state) {
      auto tx = db::Transaction::begin(**connection);
      (void)insert->bind_text(1, R"({"entity":"asset:1","field":"favorite","value":true})");
      (void)insert->bind_int64(2, ++n);
      (void)insert->run();
      insert->reset();
      if (!tx->commit()) state.SkipWithError("commit failed");
    }
  }
  catalog_discard(*pool, file);
}
BENCHMARK(BM_ImmediateInsertCommit)->Unit(benchmark::kMicrosecond);

void BM_CatalogInitialize(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    const auto file = bench_dir() / ("init-" + std::to_string(++round)) / "catalog.db";
    auto pool = catalog_initialize(file);
    if (!pool) state.SkipWithError(pool.error().message().c_str());
    state.PauseTiming();
    if (pool) catalog_discard(*pool, file);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CatalogInitialize)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return quillory::bench::run_benchmarks_then_remove(argc, argv, bench_dir);
}
