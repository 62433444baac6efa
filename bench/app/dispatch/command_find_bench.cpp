// The cost of matching a command name: every name of the table, a name of a used length that
// is no command, and a name longer than every command. Matching must not allocate; the
// allocation counter below shows it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/dispatch/command_table.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Counts every allocation of the program; gcc cannot see that these new and delete pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace quillory {
namespace {

void run(benchmark::State& state, const std::vector<std::string>& names) {
  // Counted over one pass outside the timing loop, whose own bookkeeping may allocate.
  const long before = allocations.load();
  for (const std::string& name : names) benchmark::DoNotOptimize(command_find(name));
  const long allocated = allocations.load() - before;
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(command_find(name));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(names.size()));
  state.counters["allocations_per_pass"] = static_cast<double>(allocated);
}

void all_commands(benchmark::State& state) {
  std::vector<std::string> names;
  for (const CommandSpec& spec : command_table()) names.emplace_back(spec.name);
  run(state, names);
}

void unknown_names(benchmark::State& state) {
  run(state, {"Job_cancel", "job_cancel ", "library_assets_pagex",
              "a_name_that_is_longer_than_every_command_name_of_the_table"});
}

BENCHMARK(all_commands);
BENCHMARK(unknown_names);

}  // namespace
}  // namespace quillory
BENCHMARK_MAIN();
