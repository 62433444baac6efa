// Two computers that receive the same album and member operations, in any order, any batching
// and with repeats, end with the same rows: albums, members, positions, covers, deletions and
// field clocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/library/catalog.h"
#include "core/db/transaction.h"
#include "core/oplog/apply.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

constexpr int kTrials = 40;
constexpr int kOpsPerTrial = 80;

class Catalogue {
 public:
  explicit Catalogue(const std::filesystem::path& file) : pool_(catalog_initialize(file).value()) {}
  ~Catalogue() { pool_.close(); }

  void clear() {
    auto c = pool_.acquire().value();
    ASSERT_TRUE(c->execute("DELETE FROM albums; DELETE FROM album_members; DELETE FROM sync_field_clock;"));
  }
  // Each batch in a transaction of its own, as a pull applies one segment.
  void apply(const std::vector<Op>& ops, std::mt19937& random) {
    auto c = pool_.acquire().value();
    std::size_t at = 0;
    while (at < ops.size()) {
      const std::size_t size = 1 + random() % 12;
      auto tx = db::Transaction::begin(*c).value();
      ApplyStats stats;
      for (std::size_t end = std::min(ops.size(), at + size); at < end; ++at) {
        ASSERT_TRUE(apply_op_batch(tx.connection(), ops[at], stats));
      }
      ASSERT_TRUE(tx.commit());
    }
  }
  // Every row of the table in a fixed order, every column with its storage class.
  std::vector<std::string> rows(const std::string& table, const std::string& order) {
    auto c = pool_.acquire().value();
    auto query = c->prepare("SELECT * FROM " + table + " ORDER BY " + order).value();
    std::vector<std::string> out;
    while (query.step().value()) {
      std::string row;
      for (int i = 0; i < query.column_count(); ++i) {
        const auto bytes = query.column_blob(i);
        row += query.column_is_null(i) ? "NULL" : "[" + std::string(bytes.begin(), bytes.end()) + "]";
        row += ' ';
      }
      out.push_back(std::move(row));
    }
    return out;
  }

 private:
  db::Pool pool_;
};

// A small world so that operations collide: three albums, four assets, three computers.
struct World {
  std::vector<Uuid> albums{Uuid::new_v4(), Uuid::new_v4(), Uuid::new_v4()};
  std::vector<ContentHash> hashes;
  std::vector<Uuid> devices{Uuid::new_v4(), Uuid::new_v4(), Uuid::new_v4()};
  World() {
    for (std::uint8_t seed = 1; seed <= 4; ++seed) {
      ContentHash::Bytes bytes{};
      bytes.fill(seed);
      hashes.emplace_back(bytes);
    }
  }
};

std::vector<Op> random_ops(const World& world, std::mt19937& random) {
  const auto pick = [&](const auto& list) { return list[random() % list.size()]; };
  const std::vector<std::string> names{"Summer", "Trip", ""};
  const std::vector<std::string> keys{"a0", "a0V", "a1", "Zz", "e00004"};
  std::vector<Op> ops;
  for (int i = 0; i < kOpsPerTrial; ++i) {
    // Clocks are unique, as ticks are; wall times collide so counters and devices decide too.
    const Hlc hlc{1 + random() % 30, static_cast<std::uint32_t>(i), pick(world.devices)};
    const AlbumKey album{pick(world.albums)};
    const MemberKey member{album.id, pick(world.hashes)};
    switch (random() % 9) {
      case 0: ops.push_back({hlc, album, OpField::AlbumName, pick(names)}); break;
      case 1:
        ops.push_back({hlc, album, OpField::AlbumCover,
                       random() % 3 == 0 ? OpValue{} : OpValue{pick(world.hashes)}});
        break;
      case 2: ops.push_back({hlc, album, OpField::AlbumDeleted, random() % 4 != 0}); break;
      case 3:
        ops.push_back({hlc, album, OpField::AlbumRules,
                       random() % 2 == 0 ? OpValue{} : OpValue{std::string(R"({"version":1})")}});
        break;
      case 4: ops.push_back({hlc, album, OpField::AlbumSortOrder, static_cast<std::int64_t>(random() % 5) - 2}); break;
      case 5: ops.push_back({hlc, album, OpField::AlbumCreatedAt, static_cast<std::int64_t>(random() % 1000)}); break;
      case 6:
      case 7: ops.push_back({hlc, member, OpField::MemberPresent, random() % 3 != 0}); break;
      default: ops.push_back({hlc, member, OpField::MemberPosition, pick(keys)}); break;
    }
  }
  return ops;
}

TEST(AlbumConvergence, AnyOrderAndBatchingGivesTheSameRows) {
  testing::TempDir dir;
  Catalogue first(dir / "first.db");
  Catalogue second(dir / "second.db");
  std::mt19937 random(20261226);
  const World world;
  for (int trial = 0; trial < kTrials; ++trial) {
    first.clear();
    second.clear();
    std::vector<Op> ops = random_ops(world, random);
    std::vector<Op> other = ops;
    std::shuffle(other.begin(), other.end(), random);
    // A segment read twice, or a batch replayed after a snapshot, delivers operations again.
    for (int i = 0; i < 10; ++i) other.push_back(other[random() % ops.size()]);
    std::shuffle(ops.begin(), ops.end(), random);
    first.apply(ops, random);
    second.apply(other, random);
    ASSERT_EQ(first.rows("albums", "id"), second.rows("albums", "id")) << "trial " << trial;
    ASSERT_EQ(first.rows("album_members", "album_id, asset_hash"), second.rows("album_members", "album_id, asset_hash"))
        << "trial " << trial;
    ASSERT_EQ(first.rows("sync_field_clock", "entity, field"), second.rows("sync_field_clock", "entity, field"))
        << "trial " << trial;
  }
}

}  // namespace
}  // namespace quillory
