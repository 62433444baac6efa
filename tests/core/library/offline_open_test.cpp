/*
 * Checks how a library opens from this computer's own catalogue while its network folder does not
 * answer. The code first looks for a catalogue whose device settings recorded the root, then
 * inspects the folder within a time limit, and opens offline only if no answer comes. The first
 * two steps have tests of their own, and the OfflineOpen tests run them together. A hung share is
 * played by an inspector that blocks on a shared future, which is fulfilled at the end so that the
 * blocked call can return.
 */
#include "core/library/offline_open.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>

#include "core/compute/task.h"
#include "core/library/catalog.h"
#include "tests/core/library/bytes_fixture.h"
#include "tests/core/library/open_fixture.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::column_texts;
using testing::exec_ok;
using testing::insert_asset;
using testing::make_context;
using testing::make_library_root;
using testing::photo_at;
using testing::TempDir;
using testing::write_text;

// Each hung case waits this long, while an inspector that does answer has to manage within it.
constexpr auto kShortTimeout = 200ms;


class OfflineCatalogFind : public ::testing::Test {
 protected:
  // A catalogue folder whose device settings hold `settings`, modified at `age` before now.
  void candidate(const std::string& name, const std::string& settings,
                 std::chrono::seconds age = std::chrono::seconds(100)) {
    const auto file = libraries_ / name / "device_settings.json";
    write_text(file, settings);
    // Set by hand because the search goes by modification time, and files written one after the
    // other in a test would hardly differ.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - age);
  }
  std::optional<Uuid> find(const std::filesystem::path& root) { return offline_catalog_find(context_, root); }

  TempDir tmp_;
  // Declared between tmp_ and libraries_ because members are initialised in order and each of
  // these uses the one before.
  DeviceContext context_ = make_context(tmp_ / "local");
  std::filesystem::path libraries_ = context_.local_data_dir / "libraries";
  const std::string a_ = "0b9d4c1e-3f7a-4d2b-9c8e-1a2b3c4d5e6f";
  const std::string b_ = "1c8e5d2f-4a6b-4c3d-8e9f-2b3c4d5e6f70";
};

TEST_F(OfflineCatalogFind, NothingWithoutALibrariesFolder) { EXPECT_EQ(find("/mnt/nas/photos"), std::nullopt); }

TEST_F(OfflineCatalogFind, TheRootTextMustMatchExactly) {
  candidate(a_, R"({"network_root": "/mnt/nas/photos"})");
  EXPECT_EQ(find("/mnt/nas/photos"), Uuid::parse(a_));
  // The root is compared as text, so a trailing slash or a different case makes it another root,
  // even where a filesystem would lead to the same folder.
  EXPECT_EQ(find("/mnt/nas/photos/"), std::nullopt);
  EXPECT_EQ(find("/mnt/NAS/photos"), std::nullopt);
}

TEST_F(OfflineCatalogFind, TheLatestModifiedSettingsWin) {
  // At 10 s against 500 s the first folder wins. Rewriting the second one at 1 s then turns the
  // choice, so the order in which folders are listed cannot be what decides.
  candidate(a_, R"({"network_root": "/mnt/nas/photos"})", std::chrono::seconds(10));
  candidate(b_, R"({"network_root": "/mnt/nas/photos"})", std::chrono::seconds(500));
  EXPECT_EQ(find("/mnt/nas/photos"), Uuid::parse(a_));
  candidate(b_, R"({"network_root": "/mnt/nas/photos"})", std::chrono::seconds(1));
  EXPECT_EQ(find("/mnt/nas/photos"), Uuid::parse(b_));
}

TEST_F(OfflineCatalogFind, OnlyUuidNamedFoldersWithATextRootAreCandidates) {
  // Braces around the id are accepted, so this folder is found. Each of the others fails on one
  // point: its name, a null root, a list as root or broken JSON. None of them stops the search.
  candidate("{" + a_ + "}", R"({"network_root": "/mnt/a"})");
  candidate("tmp", R"({"network_root": "/mnt/b"})");
  candidate(b_, R"({"network_root": null})");
  candidate("2d9f6e3a5b7c4d4e9fa03c4d5e6f7081", R"({"network_root": ["/mnt/c"]})");
  candidate("3e0a7f4b-6c8d-4e5f-a0b1-4d5e6f708192", R"({"network_root": "/mnt/d")");  // malformed
  EXPECT_EQ(find("/mnt/a"), Uuid::parse(a_));
  EXPECT_EQ(find("/mnt/b"), std::nullopt);
  EXPECT_EQ(find("/mnt/c"), std::nullopt);
  EXPECT_EQ(find("/mnt/d"), std::nullopt);
}

TEST(LibraryFolderAnswers, OnlyALibraryInspectedInTimeAnswers) {
  auto answers = [](RootInspector inspect) {
    return block_on(library_folder_answers("/mnt/nas/photos", std::move(inspect), kShortTimeout)).value();
  };
  EXPECT_TRUE(answers([](const auto&) { return RootInspection{RootInspection::Ready{Uuid::new_v4()}}; }));
  // Being reachable is what counts: a library that cannot be used still answers, while a folder
  // without a library or a failed inspection does not.
  EXPECT_TRUE(answers([](const auto&) { return RootInspection{RootInspection::Incompatible{2}}; }));
  EXPECT_FALSE(answers([](const auto&) { return RootInspection{RootInspection::None{}}; }));
  EXPECT_FALSE(answers([](const auto&) -> Result<RootInspection, LibraryError> {
    return make_unexpected(LibraryError::database("unreadable"));
  }));
  std::promise<void> release;
  // The inspector gets its own copy of the shared future, as it goes on waiting after the check
  // has timed out and returned.
  std::shared_future<void> released = release.get_future().share();
  EXPECT_FALSE(answers([released](const auto&) {
    released.wait();
    return RootInspection{RootInspection::Ready{Uuid::new_v4()}};
  }));
  // Lets the inspector left behind by the timeout run to its end.
  release.set_value();
}

// A volume probe that counts its calls; statfs on a hung share would block.
class CountingVolumeProbe final : public VolumeProbe {
 public:
  VolumeInfo probe(const std::filesystem::path&) const override {
    ++calls;
    return VolumeInfo{VolumeInfo::Undetermined{}};
  }
  // Mutable because probe() is const, and atomic so that calls from another thread are counted
  // correctly.
  mutable std::atomic<int> calls{0};
};

class OfflineOpen : public ::testing::Test {
 protected:
  OfflineOpen() {
    // Opened once from the share, which records the root in this computer's device settings.
    auto opened = testing::open_library_stages(root_, make_context(tmp_ / "local", true));
    EXPECT_TRUE(opened);
    // Kept from the online open, to compare with what the offline open finds without the share.
    library_ = opened.value()->manifest.library_uuid;
    identity_ = opened.value()->identity;
  }

  // The share stops answering: every inspection blocks until the test ends.
  Result<std::optional<Result<LibraryHandle, LibraryError>>, TaskFailure> open_with_hung_share() {
    // A new context over the same local folder plays a later start of the program; it finds the
    // settings that the constructor's open left there.
    auto context = make_context(tmp_ / "local");
    context.volume_probe = probe_;
    std::shared_future<void> released = release_.get_future().share();
    // The count goes up before the wait, as the inspection does not return within the time limit.
    // After the wait it uses nothing of the fixture.
    auto hung = [released, this](const std::filesystem::path&) -> Result<RootInspection, LibraryError> {
      ++inspections_;
      released.wait();
      return make_unexpected(LibraryError::database("the share gave up"));
    };
    // The layers are the task's own result, an optional that is empty when the online open should
    // go ahead, and the outcome of the offline open.
    return block_on(library_open_offline_if_unanswered(root_, context, hung, kShortTimeout));
  }

  // The destructor body runs before the members are destroyed, so blocked inspections are let go
  // while the fixture still exists.
  ~OfflineOpen() override { release_.set_value(); }

  db::PooledConnection catalogue_connection(const LibraryHandle& library) { return std::move(*library->pool.acquire()); }

  TempDir tmp_;
  std::filesystem::path root_ = tmp_ / "nas" / "photos";
  // Creating the library in an initialiser puts it on disk before the constructor body opens it,
  // and needs root_ to be declared first.
  Manifest manifest_ = make_library_root(root_);
  Uuid library_;
  DeviceIdentity identity_;
  std::shared_ptr<CountingVolumeProbe> probe_ = std::make_shared<CountingVolumeProbe>();
  std::promise<void> release_;
  std::atomic<int> inspections_{0};
};

TEST_F(OfflineOpen, AFolderThatDoesNotAnswerOpensFromTheLocalCatalogue) {
  // Changes made meanwhile wait in the catalogue: an asset without size, not yet classified.
  {
    // The inner scope closes this pool before the offline open uses the same catalogue.
    auto pool = catalog_connect(make_context(tmp_ / "local"), library_);
    ASSERT_TRUE(pool);
    auto connection = pool->acquire();
    insert_asset(**connection, photo_at("new.jpg"));
  }
  auto outcome = open_with_hung_share();
  ASSERT_TRUE(outcome && *outcome);
  ASSERT_TRUE(**outcome) << (**outcome).error().message();
  const LibraryHandle library = ***outcome;
  EXPECT_TRUE(library->opened_offline);
  EXPECT_TRUE(library->on_network_volume());
  EXPECT_TRUE(library->repairs_pending);
  EXPECT_EQ(share_link_state(*library), LinkState::Unanswered);
  EXPECT_EQ(library->manifest, manifest_);
  EXPECT_EQ(library->identity, identity_);
  // One inspection is enough to see that the folder hangs; another would cost a further timeout.
  EXPECT_EQ(inspections_.load(), 1);
  // The volume probe would touch the folder and could block too, so the library has to count as on
  // a network volume without it.
  EXPECT_EQ(probe_->calls.load(), 0);

  auto connection = catalogue_connection(library);
  // The new asset still has no width and is pending, so the open left it as it was. COALESCE is
  // needed because joining text with NULL would give NULL.
  EXPECT_EQ(column_texts(*connection, "SELECT COALESCE(width, 'NULL') || ' ' || media_type_scan_status FROM assets"),
            std::vector<std::string>{"NULL pending"});

  // The first answer of the share brings the link online.
  share_link_mark_answered(*library, false);
  EXPECT_EQ(share_link_state(*library), LinkState::Online);
}

TEST_F(OfflineOpen, AStoredRootThatDiffersIsJudgedWithoutTheFolder) {
  // The catalogue last claimed another place that still holds the same library; the copy test
  // would have to create a probe file in the unanswering folder.
  const auto elsewhere = tmp_ / "usb" / "photos";
  std::filesystem::create_directories(dot_dir(elsewhere));
  ASSERT_TRUE(manifest_write(dot_dir(elsewhere), manifest_));
  {
    auto pool = catalog_connect(make_context(tmp_ / "local"), library_);
    ASSERT_TRUE(pool);
    auto connection = pool->acquire();
    // Only the catalogue's stored root changes. The device settings still name root_, and that is
    // what the search goes by.
    exec_ok(**connection, "UPDATE library_root SET path = '" + elsewhere.string() + "'");
  }
  auto outcome = open_with_hung_share();
  ASSERT_TRUE(outcome && *outcome && **outcome);
  const LibraryHandle library = ***outcome;
  EXPECT_EQ(library->manifest, manifest_);
  EXPECT_EQ(library->identity, identity_);
  auto connection = catalogue_connection(library);
  // The stored root is not rewritten to the folder being opened, and the count below shows that no
  // second catalogue was made.
  EXPECT_EQ(column_texts(*connection, "SELECT path FROM library_root"), std::vector<std::string>{elsewhere.string()});
  std::size_t catalogues = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tmp_ / "local" / "libraries")) ++catalogues;
  EXPECT_EQ(catalogues, 1u);
  // The folder can be listed here because only the inspector hangs, not the folder itself.
  for (const auto& entry : std::filesystem::directory_iterator(dot_dir(root_))) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".same-folder-probe-"));
  }
}

TEST_F(OfflineOpen, AFolderThatAnswersOrIsUnknownIsLeftToTheOnlineOpen) {
  auto context = make_context(tmp_ / "local");
  // The real inspector finds the library in time, so the optional comes back empty: no offline
  // open, and no error either.
  auto answered = block_on(library_open_offline_if_unanswered(root_, context, library_root_inspect, kShortTimeout));
  ASSERT_TRUE(answered);
  EXPECT_FALSE(*answered);

  std::atomic<int> inspections{0};
  auto counting = [&inspections](const std::filesystem::path& root) {
    ++inspections;
    return library_root_inspect(root);
  };
  // No catalogue on this computer recorded this root, so the call ends before any inspection and
  // an unknown folder costs no wait.
  auto unknown = block_on(library_open_offline_if_unanswered(tmp_ / "other", context, counting, kShortTimeout));
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(*unknown);
  EXPECT_EQ(inspections.load(), 0);
}

}  // namespace
}  // namespace quillory
