// The strict JSON reader that every op line and page socket frame goes through, on the two long
// inputs that were quadratic (each object's end went over its parent again): a 1.6 MB array of
// 200,000 {"a":1} objects (a setting's value from another computer) and a 600 KB call frame whose
// argument is an array of 200,000 {}.
#include <benchmark/benchmark.h>

#include <string>

#include "core/base/json_io.h"

namespace {

std::string array_of(std::size_t count, std::string_view element) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += element;
  }
  return text + "]";
}

void parse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto parsed = quillory::json_parse_strict(text);
    if (!parsed) return state.SkipWithError(parsed.error().c_str());
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_ArrayOf200kObjects(benchmark::State& state) { parse(state, array_of(200'000, R"({"a":1})")); }
BENCHMARK(BM_ArrayOf200kObjects)->Unit(benchmark::kMillisecond);

void BM_FrameOf200kEmptyObjects(benchmark::State& state) {
  parse(state, R"({"id":1,"cmd":"library_settings_set","args":{"key":"k","value":)" + array_of(200'000, "{}") + "}}");
}
BENCHMARK(BM_FrameOf200kEmptyObjects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
