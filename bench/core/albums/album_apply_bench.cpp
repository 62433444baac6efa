// Applying another computer's album work: 100 000 album and member operations from one peer
// (albums made, named and ordered, then filled with members and their positions, a share of
// them moved or removed again), in segment-sized transactions of 500 on a fresh catalogue.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/albums/position_key.h"
#include "core/library/catalog.h"
#include "core/db/transaction.h"
#include "core/oplog/apply.h"

namespace quillory {
namespace {

constexpr std::size_t kOps = 100'000;
constexpr std::size_t kSegment = 500;
constexpr std::size_t kAlbums = 300;

std::vector<Op> peer_ops() {
  const Uuid peer = Uuid::new_v4();
  std::mt19937 random(11);
  std::vector<Op> ops;
  std::uint64_t wall = 1'750'000'000'000;
  const auto stamp = [&] { return Hlc{++wall, 0, peer}; };
  std::vector<Uuid> albums;
  for (std::size_t i = 0; i < kAlbums; ++i) {
    const Uuid id = Uuid::new_v4();
    albums.push_back(id);
    ops.push_back({stamp(), AlbumKey{id}, OpField::AlbumName, "Album " + std::to_string(i)});
    ops.push_back({stamp(), AlbumKey{id}, OpField::AlbumSortOrder, static_cast<std::int64_t>(i)});
    ops.push_back({stamp(), AlbumKey{id}, OpField::AlbumCreatedAt, static_cast<std::int64_t>(wall)});
  }
  std::vector<std::string> last(kAlbums);
  while (ops.size() < kOps) {
    const std::size_t a = random() % kAlbums;
    ContentHash::Bytes bytes{};
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const MemberKey member{albums[a], ContentHash(bytes)};
    last[a] = key_between_with_suffix(last[a].empty() ? std::nullopt : std::optional<std::string_view>(last[a]),
                                      std::nullopt, peer);
    ops.push_back({stamp(), member, OpField::MemberPresent, true});
    ops.push_back({stamp(), member, OpField::MemberPosition, last[a]});
    if (random() % 10 == 0) ops.push_back({stamp(), member, OpField::MemberPresent, false});
    if (random() % 50 == 0) ops.push_back({stamp(), AlbumKey{albums[a]}, OpField::AlbumCover, member.hash});
  }
  ops.resize(kOps);
  return ops;
}

void BM_ApplyPeerAlbumOps(benchmark::State& state) {
  const std::vector<Op> ops = peer_ops();
  const auto dir = std::filesystem::temp_directory_path() / ("quillory-bench-" + Uuid::new_v4().to_string());
  std::size_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto pool = catalog_initialize(dir / ("catalog-" + std::to_string(round++) + ".db")).value();
    auto connection = pool.acquire().value();
    state.ResumeTiming();
    ApplyStats stats;
    for (std::size_t at = 0; at < ops.size(); at += kSegment) {
      auto transaction = db::Transaction::begin(*connection).value();
      for (std::size_t i = at; i < std::min(ops.size(), at + kSegment); ++i) {
        if (auto done = apply_op_batch(transaction.connection(), ops[i], stats); !done) {
          state.SkipWithError(done.error().message().c_str());
        }
      }
      if (!transaction.commit()) state.SkipWithError("commit failed");
    }
    state.counters["applied"] = static_cast<double>(stats.applied);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ops.size()));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ApplyPeerAlbumOps)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quillory

BENCHMARK_MAIN();
