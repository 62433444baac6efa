#pragma once
// Times each call of a benchmark loop by hand; p50 and p99 in ms become its counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace quillory::bench {

inline void measure_percentiles(benchmark::State& state, const std::function<void(std::size_t)>& call) {
  std::vector<double> ms;
  std::size_t n = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    call(n++);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    ms.push_back(took.count() * 1000);
  }
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

}  // namespace quillory::bench
