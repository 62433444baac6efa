#pragma once
// The main of a benchmark program that works in a scratch folder: run what the command line
// asks for, then remove the folder. The folder is named only afterwards, as naming it can make it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <system_error>

namespace quillory::bench {

template <class ScratchFolder>
int run_benchmarks_then_remove(int argc, char** argv, ScratchFolder scratch_folder) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(scratch_folder(), ignored);
  return 0;
}

}  // namespace quillory::bench
