// What the first scan after the scene model's download adds: the labels' vectors made once, with
// a generated text encoder of the published one's shapes and 8-bit weights (its weights are
// random, its work is the real one's), with the scan threading of this machine; and the parts
// without the encoder, the tokenizer made from the merges and every prompt tokenized.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/compute/compute_pools.h"
#include "core/tags/builtin_tag_data.h"
#include "core/tags/clip_tokenizer.h"
#include "core/tags/label_vectors.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/runtime_loader.h"

namespace {

const std::filesystem::path kModel = std::filesystem::path(QUILLORY_BUILD_DIR) / "test-models/bench_text_encoder.onnx";
const std::filesystem::path kRuntime =
    std::filesystem::path(QUILLORY_BUILD_DIR) / "onnxruntime/node_modules/onnxruntime-node/bin/napi-v6/linux/x64";

quillory::SessionThreading threading() { return {quillory::compute_budget().scan_ml_threads, false}; }

// The session opened and all 213 prompts run through it, as the first scan does.
void BM_LabelVectorsFirstScan(benchmark::State& state) {
  auto ready = quillory::ensure_onnx_runtime(quillory::ModelSet{kRuntime, {}, quillory::builtin_runtime_package()});
  if (!ready) {
    state.SkipWithError(ready.error().c_str());
    return;
  }
  const quillory::Vocabulary& vocabulary = quillory::builtin_vocabulary();
  const quillory::ClipTokenizer& tokenizer = quillory::builtin_clip_tokenizer();
  for (auto _ : state) {
    auto session = quillory::InferenceSession::open(kModel, threading());
    if (!session) {
      state.SkipWithError(session.error().display().c_str());
      return;
    }
    auto vectors = quillory::label_vectors_compute(**session, vocabulary, tokenizer, {});
    if (!vectors) {
      state.SkipWithError(vectors.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(vectors);
  }
  state.counters["labels"] = static_cast<double>(vocabulary.labels.size());
  state.counters["intra_threads"] = static_cast<double>(threading().intra_threads);
}

void BM_TokenizerFromMerges(benchmark::State& state) {
  for (auto _ : state) {
    auto tokenizer = quillory::ClipTokenizer::from_merges(quillory::builtin_clip_merges());
    benchmark::DoNotOptimize(tokenizer);
  }
}

void BM_TokenizeEveryPrompt(benchmark::State& state) {
  const quillory::ClipTokenizer& tokenizer = quillory::builtin_clip_tokenizer();
  for (auto _ : state) {
    for (const quillory::VocabularyLabel& label : quillory::builtin_vocabulary().labels) {
      benchmark::DoNotOptimize(tokenizer.encode(label.prompt));
    }
  }
}

}  // namespace

BENCHMARK(BM_LabelVectorsFirstScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TokenizerFromMerges)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TokenizeEveryPrompt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
