// The cost of one journaled change and of the op line codec that every segment line goes
// through: a setting journaled and applied inside one open transaction (clock tick, outbox row,
// field clock, settings row), the encoding and decoding of a typical line, and the decoding of a
// line from another computer whose setting is an array of 200,000 {"a":1} objects (1.6 MB), which
// is refused unread as longer than a line may be.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/library/catalog.h"
#include "core/library/device_context.h"
#include "core/db/transaction.h"
#include "core/oplog/oplog.h"
#include "core/oplog/op.h"

namespace quillory {
namespace {

const Uuid kDevice = *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");

Op sample_op() {
  return Op{Hlc{1'734'567'890'123, 17, kDevice}, FaceKey{kDevice}, OpField::FacePerson,
            FaceAssignment{Uuid::new_v4(), OpSource::User}};
}

void BM_OpEncode(benchmark::State& state) {
  const Op op = sample_op();
  for (auto _ : state) benchmark::DoNotOptimize(op_to_json(op));
}
BENCHMARK(BM_OpEncode);

void BM_OpDecode(benchmark::State& state) {
  const std::string line = op_to_json(sample_op()).value();
  for (auto _ : state) benchmark::DoNotOptimize(op_from_json(line));
}
BENCHMARK(BM_OpDecode);

void BM_OpDecodeSettingOf200kObjects(benchmark::State& state) {
  std::string value = "[";
  for (int i = 0; i < 200'000; ++i) value += i == 0 ? R"({"a":1})" : R"(,{"a":1})";
  value += "]";
  const std::string line = R"({"hlc":{"wall_ms":5,"counter":1,"device":"67e55044-10b1-426f-9247-bb680e5fe0c8"},)"
                           R"("entity":"setting:theme","field":"setting","value":)" + value + "}";
  for (auto _ : state) benchmark::DoNotOptimize(op_from_json(line));
  state.counters["refused"] = op_from_json(line) ? 0 : 1;
}
BENCHMARK(BM_OpDecodeSettingOf200kObjects)->Unit(benchmark::kMicrosecond);

void BM_JournalSettingInOpenTransaction(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("quillory-bench-" + Uuid::new_v4().to_string());
  {
    auto pool = catalog_initialize(dir / "catalog.db").value();
    auto connection = pool.acquire().value();
    auto transaction = db::Transaction::begin(*connection).value();
    SystemClock clock;
    const JournalClock journal{clock, kDevice};
    std::uint64_t n = 0;
    for (auto _ : state) {
      auto done = journal_record_op(transaction, journal, SettingKey{"key." + std::to_string(n++ % 64)},
                                    OpField::Setting, Json(n));
      if (!done) state.SkipWithError(done.error().message().c_str());
    }
    transaction.rollback();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_JournalSettingInOpenTransaction);

}  // namespace
}  // namespace quillory

BENCHMARK_MAIN();
