// A 100 MB model file from a loopback server: download_model_set (fetch into the ".part" file,
// progress messages, SHA-256 check, rename) against the curl program writing the same file, and
// curl followed by sha256sum, the nearest equivalent of the whole job. curl runs as a child
// process, so its figures include starting a process.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "mlrt/model_download.h"
#include "mlrt/model_store.h"
#include "tests/mlrt/model_server.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kSize = 100'000'000;

struct Fixture {
  Fixture() {
    body.resize(kSize);
    std::mt19937_64 random(7);
    for (std::size_t i = 0; i + 8 <= kSize; i += 8) {
      const std::uint64_t word = random();
      std::memcpy(body.data() + i, &word, 8);
    }
    dir = fs::temp_directory_path() / "quillory-download-bench";
    fs::create_directories(dir);
    const fs::path scratch = dir / "digest-source";
    std::FILE* file = std::fopen(scratch.c_str(), "wb");
    std::fwrite(body.data(), 1, body.size(), file);
    std::fclose(file);
    digest = quillory::file_sha256_hex(scratch).value();
    fs::remove(scratch);
    server.route("/m/model.onnx", quillory::testing::Serve::Exact, body);
  }
  std::string url() const { return server.base_url() + "/m/model.onnx"; }
  std::string body;
  fs::path dir;
  std::string digest;
  quillory::testing::ModelServer server;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_DownloadModelSet(benchmark::State& state) {
  Fixture& f = fixture();
  quillory::ModelSet set{f.dir / "store", {{"model.onnx", f.url(), f.digest, kSize}}, std::nullopt};
  std::atomic<bool> cancel{false};
  std::size_t messages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(set.dir / "model.onnx");
    state.ResumeTiming();
    auto done = quillory::download_model_set(set, std::nullopt, [&](const quillory::DownloadEvent&) { ++messages; }, cancel);
    if (!done) state.SkipWithError(done.error().message.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  state.counters["messages_per_run"] = static_cast<double>(messages) / static_cast<double>(state.iterations());
}

void run_curl(benchmark::State& state, bool with_digest) {
  Fixture& f = fixture();
  const fs::path out = f.dir / "curl.onnx";
  std::string command = "curl -s -o " + out.native() + " " + f.url();
  if (with_digest) command += " && sha256sum " + out.native() + " > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_Curl(benchmark::State& state) { run_curl(state, false); }
void BM_CurlThenSha256sum(benchmark::State& state) { run_curl(state, true); }

}  // namespace

BENCHMARK(BM_DownloadModelSet)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlThenSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
