// Three computers change favourites, ratings, trash, albums, members, settings, people and face
// assignments at random,
// flushing and pulling in random order through a share that lags, tears and fails; once every
// computer has flushed and pulled, all catalogues hold the same user state. A computer that joins
// after the share was pruned starts from a snapshot, catches up from the later segments and
// reaches the same state too.
#include <gtest/gtest.h>

#include <random>

#include "core/text_index/text_index.h"
#include "core/sync/exchange/segment_files.h"
#include "core/sync/exchange/snapshot_writer.h"
#include "tests/core/sync/exchange/computers.h"

namespace quillory::testing {
namespace {

constexpr int kOperations = 10'000;
constexpr std::int64_t kMonthAndADay = 31LL * 86'400'000;
const ShareFaults kFaulty{.held_publish = 0.2, .stale_listing = 0.3, .torn_read = 0.1, .failed_read = 0.05,
                          .failed_publish = 0.05, .failed_listing = 0.05};

struct World {
  std::vector<ContentHash> hashes;
  std::vector<Uuid> albums{Uuid::new_v4(), Uuid::new_v4(), Uuid::new_v4()};
  std::vector<Uuid> people{Uuid::new_v4(), Uuid::new_v4(), Uuid::new_v4(), Uuid::new_v4()};
  std::vector<Uuid> faces;  // two on each photo, found alike by every computer
  World() {
    for (std::uint8_t seed = 1; seed <= 6; ++seed) hashes.push_back(hash_of(seed));
    for (std::size_t i = 0; i < 2 * hashes.size(); ++i) faces.push_back(Uuid::new_v4());
  }
  void insert_assets(const Computer& computer) const {
    for (std::size_t i = 0; i < hashes.size(); ++i) {
      computer.insert_asset(static_cast<int>(i), hashes[i]);
      const std::string asset = computer.text_of("SELECT id FROM assets WHERE original_path = 'a" + std::to_string(i) + ".jpg'");
      for (std::size_t f = 2 * i; f < 2 * i + 2; ++f) {
        computer.exec("INSERT INTO faces (id, asset_id) VALUES ('" + faces[f].to_string() + "', '" + asset + "')");
      }
      auto c = computer.pool.acquire().value();
      FtsTexts texts;
      texts.filename = "a.jpg";
      ASSERT_TRUE(fts_row_upsert(*c, *Uuid::parse(asset), texts));
    }
  }
};

void random_person_change(const World& world, const Computer& computer, std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const auto& person = world.people[pick(world.people.size())];
  const auto someone = [&]() -> std::optional<Uuid> {
    if (pick(4) == 0) return std::nullopt;
    return world.people[pick(world.people.size())];
  };
  const auto as_value = [](std::optional<Uuid> id) { return id ? OpValue{*id} : OpValue{}; };
  switch (pick(6)) {
    case 0:
      computer.change(PersonKey{person}, OpField::PersonName,
                      pick(5) ? OpValue{"p" + std::to_string(pick(20))} : OpValue{});
      break;
    case 1: computer.change(PersonKey{person}, OpField::PersonHidden, pick(2) == 1); break;
    case 2: computer.change(PersonKey{person}, OpField::PersonMergedInto, as_value(someone())); break;
    case 3: computer.change(PersonKey{person}, OpField::PersonDeleted, pick(5) == 0); break;
    case 4:
      computer.change(PersonKey{person}, OpField::PersonCoverFace, as_value(world.faces[pick(world.faces.size())]));
      break;
    default:
      computer.change(FaceKey{world.faces[pick(world.faces.size())]}, OpField::FacePerson,
                      FaceAssignment{someone(), pick(2) ? OpSource::User : OpSource::Automatic});
      break;
  }
}

void random_change(const World& world, const Computer& computer, std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const auto& hash = world.hashes[pick(world.hashes.size())];
  const auto& album = world.albums[pick(world.albums.size())];
  if (pick(4) == 0) return random_person_change(world, computer, random);
  switch (pick(7)) {
    case 0: computer.change(AssetKey{hash}, OpField::Favorite, pick(2) == 1); break;
    case 1: computer.change(AssetKey{hash}, OpField::Rating, static_cast<std::uint64_t>(pick(6))); break;
    case 2:
      computer.change(AssetKey{hash}, OpField::DeletedAt,
                      pick(2) ? OpValue{static_cast<std::int64_t>(pick(1000))} : OpValue{});
      break;
    case 3: computer.change(AlbumKey{album}, OpField::AlbumName, "album " + std::to_string(pick(50))); break;
    case 4: computer.change(AlbumKey{album}, OpField::AlbumDeleted, pick(4) == 0); break;
    case 5: computer.change(MemberKey{album, hash}, OpField::MemberPresent, pick(3) != 0); break;
    default: computer.change(SettingKey{"k" + std::to_string(pick(1000))}, OpField::Setting, Json(pick(100))); break;
  }
}

TEST(Convergence, ComputersOnAFaultyShareEndWithTheSameUserState) {
  SharedLibrary library;
  World world;
  std::mt19937 random(20261226);
  for (int i = 0; i < 3; ++i) {
    auto& computer = library.add_computer(1'700'000'000'000 + i * 40'000);
    world.insert_assets(computer);
    computer.share->faults = kFaulty;
  }
  const auto work = [&](int operations, std::size_t computers) {
    for (int step = 0; step < operations; ++step) {
      auto& computer = *library.computers[random() % computers];
      computer.clock.set(computer.clock.now() + static_cast<std::int64_t>(random() % 50));
      random_change(world, computer, random);
      const auto roll = random() % 100;
      if (roll < 3) (void)computer.flush();
      if (roll >= 3 && roll < 6) {
        ASSERT_TRUE(computer.pull());
      }
      if (roll == 99) library.held->land(random, 0.5);
    }
  };
  const auto settle = [&] {
    library.held->land_all();
    for (auto& computer : library.computers) computer->share->faults = {};
    for (auto& computer : library.computers) ASSERT_TRUE(computer->flush());
    for (int round = 0; round < 2; ++round) {
      for (auto& computer : library.computers) {
        auto pulled = computer->pull();
        ASSERT_TRUE(pulled) << pulled.error().message();
        EXPECT_EQ(pulled->gaps, 0u);
      }
    }
    const auto expected = canonical_dump(library.computers[0]->pool);
    EXPECT_NE(expected.find("album "), std::string::npos);
    EXPECT_NE(expected.find("\t2:p"), std::string::npos);  // someone's photos are searched by a name
    for (auto& computer : library.computers) EXPECT_EQ(canonical_dump(computer->pool), expected);
  };
  work(kOperations, 3);
  settle();
  EXPECT_GT(library.computers[1]->remote_changes.load(), 0u);

  // One computer publishes a snapshot; a month later every computer prunes what it covers, and
  // the work goes on.
  ASSERT_TRUE(snapshot_write(library.computers[0]->site()));
  std::uint64_t pruned = 0;
  for (auto& computer : library.computers) {
    computer->clock.set(computer->clock.now() + kMonthAndADay);
    auto removed = prune_own_segments(computer->site());
    ASSERT_TRUE(removed) << removed.error().message();
    pruned += *removed;
    computer->share->faults = kFaulty;
  }
  EXPECT_GT(pruned, 0u);
  work(kOperations / 10, 3);

  // The late computer has changes of its own before it first reads the faulty share.
  auto& late = library.add_computer(library.computers[0]->clock.now());
  world.insert_assets(late);
  late.share->faults = kFaulty;
  work(20, 4);
  bool bootstrapped = false;
  for (int pull = 0; pull < 5; ++pull) {
    auto pulled = late.pull();
    ASSERT_TRUE(pulled) << pulled.error().message();
    bootstrapped = bootstrapped || pulled->bootstrapped;
  }
  EXPECT_TRUE(bootstrapped);
  settle();
}

}  // namespace
}  // namespace quillory::testing
