// content_hash_file against b3sum (single-threaded, no memory map) on a 1 MiB and a 1 GiB file in
// /tmp, both warm in the page cache. b3sum runs as a child process, so its figure includes the
// start of a process; the empty-file run shows that share.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/hash/content_hash_file.h"

namespace {

namespace fs = std::filesystem;

fs::path bench_file(std::size_t size) {
  const fs::path path = fs::temp_directory_path() / ("quillory-hash-bench-" + std::to_string(size) + ".bin");
  std::error_code ec;
  if (fs::file_size(path, ec) == size) return path;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::mt19937_64 random(size);
  std::vector<std::uint64_t> block(1 << 17);
  for (std::size_t written = 0; written < size;) {
    for (auto& word : block) word = random();
    const std::size_t n = std::min(size - written, block.size() * sizeof(std::uint64_t));
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    written += n;
  }
  return path;
}

void warm(const fs::path& path) { benchmark::DoNotOptimize(quillory::content_hash_file(path)); }

void BM_ContentHashFile(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const auto path = bench_file(size);
  warm(path);
  for (auto _ : state) {
    auto hash = quillory::content_hash_file(path);
    if (!hash) state.SkipWithError(hash.error().text().c_str());
    benchmark::DoNotOptimize(hash);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

void BM_B3sum(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const auto path = bench_file(size);
  warm(path);
  const std::string command = "b3sum --num-threads 1 --no-mmap '" + path.string() + "' > /dev/null";
  if (std::system("b3sum --version > /dev/null 2>&1") != 0) {
    state.SkipWithError("b3sum is not installed");
    return;
  }
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("b3sum failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kGiB = 1 << 30;

BENCHMARK(BM_ContentHashFile)->Arg(kMiB)->Arg(kGiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_B3sum)->Arg(0)->Arg(kMiB)->Arg(kGiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
