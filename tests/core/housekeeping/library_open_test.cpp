/*
 * Checks library_open from start to finish on temporary folders: a root that plays the share and a
 * local folder that plays the computer's own data. The tests prepare files or catalogue rows, open
 * the library, and then look at the handle, the catalogue and the disk. They cover defaults,
 * repairs made during the open, device settings, refused input and the lock that keeps a second
 * process out. For the lock, the test program starts itself again as a child and reads its report
 * through a pipe.
 */
#include "core/housekeeping/open_sequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <thread>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/compute/task.h"
#include "core/library/catalog.h"
#include "core/library/catalog_migrations.h"
#include "platform/files.h"
#include "tests/core/library/bytes_fixture.h"
#include "tests/core/library/open_fixture.h"

// POSIX leaves this declaration to the program; second_instance_open copies the variables from it.
extern char** environ;

namespace quillory {
namespace {

// A migration version that this program does not know.
const std::string kLaterVersion = std::to_string(catalog_migrations().size() + 1);

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::column_texts;
using testing::exec_ok;
using testing::insert_asset;
using testing::make_context;
using testing::make_library_root;
using testing::photo_at;
using testing::TempDir;
using testing::write_text;

// There are two layers of result: the outer one tells whether the task ran, the inner one whether
// the library opened. A failure gives a null handle, which callers assert on before using it.
LibraryHandle open_ok(const std::filesystem::path& root, const DeviceContext& context) {
  auto opened = block_on(library_open(root, context));
  EXPECT_TRUE(opened);
  EXPECT_TRUE(*opened) << opened->error().message();
  return opened && *opened ? **opened : nullptr;
}

// Gives an empty text when the open succeeded, so a caller's comparison with the expected message
// fails as well.
std::string open_error(const std::filesystem::path& root, const DeviceContext& context) {
  auto opened = block_on(library_open(root, context));
  EXPECT_TRUE(opened && !*opened) << "the open succeeded";
  return opened && !*opened ? opened->error().message() : "";
}


// Every regular file below a folder with its bytes; the catalogue's lock file is left out
// (it is this program's own marker and stays once made).
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename() == "catalog.lock") continue;
    // A file that cannot be read gets a fixed text instead of being left out, so it still counts
    // as present in the comparison.
    files[entry.path().string()] = platform::read_file(entry.path()).value_or("<unreadable>");
  }
  return files;
}

// The files added, removed or rewritten between two snapshots.
std::vector<std::string> changed_files(const std::map<std::string, std::string>& before,
                                       const std::map<std::string, std::string>& after) {
  // Two passes are needed: the first, over the later snapshot, finds added and rewritten files,
  // and the second, over the earlier one, finds those that are gone.
  std::vector<std::string> changed;
  for (const auto& [file, bytes] : after) {
    const auto it = before.find(file);
    if (it == before.end() || it->second != bytes) changed.push_back(file);
  }
  for (const auto& [file, bytes] : before) {
    if (!after.contains(file)) changed.push_back(file);
  }
  return changed;
}

class LibraryOpen : public ::testing::Test {
 protected:
  // Creates the catalogue for the same device context and library id that library_open will use,
  // so that rows inserted here are there when the library opens.
  db::Pool catalogue() {
    auto pool = catalog_initialize(context_, manifest_.library_uuid);
    EXPECT_TRUE(pool);
    return std::move(*pool);
  }
  std::filesystem::path settings_file() const {
    return library_catalog_dir(context_.local_data_dir, manifest_.library_uuid) / "device_settings.json";
  }

  // The order of these members matters, because they are initialised from top to bottom: the
  // context and the root need the temporary folder, and the manifest is written into the root.
  TempDir tmp_;
  DeviceContext context_ = make_context(tmp_ / "local");
  std::filesystem::path root_ = tmp_ / "photos";
  Manifest manifest_ = make_library_root(root_);
};

// What this computer left half-written in the share goes when the library opens; another
// computer's file in progress stays.
TEST_F(LibraryOpen, ThisComputersLeftoverTemporariesAreSweptAtOpen) {
  const std::filesystem::path shard = root_ / ".quillory" / "proxies" / "aa";
  std::filesystem::create_directories(shard);
  const std::string hash(64, 'a');
  // The name carries the id of the computer that writes the file, followed by a random id. Only
  // the computer's id sets the two names apart in kind, and that is what the sweep has to go by.
  const std::string ours = hash + ".mp4.tmp-" + context_.identity.id.to_string() + "-" + Uuid::new_v4().to_string();
  const std::string theirs = hash + ".mp4.tmp-" + Uuid::new_v4().to_string() + "-" + Uuid::new_v4().to_string();
  // Both files get the same age of two hours, so age cannot be the reason why one goes and the
  // other stays.
  const auto two_hours_ago = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - std::chrono::hours(2));
  const timespec times[2] = {{two_hours_ago, 0}, {two_hours_ago, 0}};
  for (const std::string& name : {ours, theirs}) {
    write_text(shard / name, "half a proxy");
    ASSERT_EQ(::utimensat(AT_FDCWD, (shard / name).c_str(), times, 0), 0);
  }
  auto library = open_ok(root_, context_);
  ASSERT_TRUE(library);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The sweep may still be running when the open returns, so the test polls for up to ten seconds
  // instead of checking once.
  while (std::filesystem::exists(shard / ours) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(std::filesystem::exists(shard / ours));
  // Looked at only after our own file has gone, when the sweep has demonstrably been at work in
  // this folder.
  EXPECT_TRUE(std::filesystem::exists(shard / theirs));
}

TEST_F(LibraryOpen, AFreshLibraryOpensOnlineWithItsDefaults) {
  auto library = open_ok(root_, context_);
  ASSERT_TRUE(library);
  EXPECT_EQ(library->root, root_);
  EXPECT_FALSE(library->opened_offline);
  EXPECT_EQ(library->manifest, manifest_);
  EXPECT_EQ(library->identity, context_.identity);
  EXPECT_EQ(share_link_state(*library), LinkState::Online);
  EXPECT_EQ(library->thumb_cache.folder, context_.thumb_cache_dir / manifest_.library_uuid.to_string());
  EXPECT_EQ(library->thumb_cache.capacity_bytes, 2'000'000'000u);
  EXPECT_FALSE(library->on_network_volume());
  EXPECT_EQ(library->last_sync_ms.load(), 0);
  EXPECT_FALSE(library->sync_loop.get());
  EXPECT_FALSE(std::filesystem::exists(settings_file()));  // a local library records nothing

  auto connection = library->pool.acquire();
  ASSERT_TRUE(connection);
  EXPECT_EQ(column_texts(**connection, "SELECT path FROM library_root"), std::vector<std::string>{root_.string()});
  // A new catalogue has one row for each migration the program knows, so the expected number
  // follows the list and needs no change when a migration is added.
  EXPECT_EQ(column_texts(**connection, "SELECT COUNT(*) FROM schema_migrations"),
            std::vector<std::string>{std::to_string(catalog_migrations().size())});

  auto info = library_stats_query(*library);
  ASSERT_TRUE(info);
  EXPECT_EQ(json_write_compact(library_info_json(*info)),
            R"({"library_uuid":")" + manifest_.library_uuid.to_string() +
                R"(","schema_version":3,"asset_count":0,"total_size_bytes":0})");
}

TEST_F(LibraryOpen, RepairsSizesAndClassifiesPendingAssetsBeforeHandingTheLibraryOut) {
  std::string turned;
  {
    auto pool = catalogue();
    auto connection = pool.acquire();
    // Inserted without a size and with orientation 6; the picture itself is written below, before
    // the library opens. The pool and its connection are gone by then, as the block ends here.
    turned = insert_asset(**connection, photo_at("wide.png").orientated(6));
  }
  // A PNG header 4000 x 1000: upright it is 1000 x 4000, which is no panorama.
  std::string png = "\x89PNG\r\n\x1a\n";
  // The explicit length of 16 is needed because the text contains zero bytes, at which a plain
  // literal would end. It covers the chunk's length, its name, the width and the height, four
  // bytes each.
  png += std::string("\0\0\0\x0dIHDR\0\0\x0f\xa0\0\0\x03\xe8", 16);
  // The header chunk declares 13 bytes of data; width and height take eight, and these five
  // complete it.
  png += std::string(5, '\0');
  write_text(root_ / "wide.png", png);

  auto library = open_ok(root_, context_);
  ASSERT_TRUE(library);
  auto connection = library->pool.acquire();
  // Read straight after the open, without waiting: both the size and the classification must be in
  // place when the handle is returned.
  EXPECT_EQ(column_texts(**connection, "SELECT width || 'x' || height || ' ' || media_type_scan_status FROM assets"),
            std::vector<std::string>{"1000x4000 scanned"});
}

TEST_F(LibraryOpen, StatisticsLeaveTheTrashOut) {
  {
    auto pool = catalogue();
    auto connection = pool.acquire();
    insert_asset(**connection, photo_at("a.jpg").of_bytes(100).sized(1, 1));
    insert_asset(**connection, photo_at("b.jpg").of_bytes(50).sized(1, 1));
    insert_asset(**connection, photo_at("c.jpg").of_bytes(7).sized(1, 1).trashed_at(5));
  }
  auto library = open_ok(root_, context_);
  ASSERT_TRUE(library);
  // The two rows outside the trash give a count of 2 and 100 + 50 = 150 bytes; the trashed row's 7
  // bytes appear in neither. The 3 is the schema version.
  EXPECT_EQ(library_stats_query(*library).value(), (LibraryInfo{manifest_.library_uuid, 3, 2, 150}));
}

// Both values come from the settings file written before the open. The capacity of 10000000000
// needs more than 32 bits, so a narrower type on the way would change it.
TEST_F(LibraryOpen, DeviceSettingsGiveTheLastSyncAndTheCacheCapacity) {
  write_text(settings_file(), R"({"sync.synced_at_ms": 1234, "thumb_cache.capacity_bytes": 10000000000})");
  auto library = open_ok(root_, context_);
  ASSERT_TRUE(library);
  EXPECT_EQ(library->last_sync_ms.load(), 1234);
  EXPECT_EQ(library->thumb_cache.capacity_bytes, 10'000'000'000u);
}

TEST(ThumbCacheCapacity, OnlyAnOfferedSizeIsTaken) {
  EXPECT_EQ(thumb_cache_capacity(Json(10'000'000'000)), 10'000'000'000u);
  EXPECT_EQ(thumb_cache_capacity(Json(1'000'000'000)), 1'000'000'000u);
  // A positive whole number is not enough: 3000000000 is not among the sizes on offer, and it
  // falls back to the default instead of being rounded to a neighbour.
  EXPECT_EQ(thumb_cache_capacity(Json(3'000'000'000)), 2'000'000'000u);
  EXPECT_EQ(thumb_cache_capacity(Json(-1)), 2'000'000'000u);
  EXPECT_EQ(thumb_cache_capacity(Json("5000000000")), 2'000'000'000u);
  // The kind of value counts too: a floating-point number falls back just as the text above does.
  EXPECT_EQ(thumb_cache_capacity(Json(5e9)), 2'000'000'000u);
  EXPECT_EQ(thumb_cache_capacity(std::nullopt), 2'000'000'000u);
}

TEST_F(LibraryOpen, ALibraryOnANetworkVolumeRecordsItsRoot) {
  // Uses the same local folder as context_, so settings_file() also points at the file this open
  // writes.
  const DeviceContext network = make_context(tmp_ / "local", true);
  auto library = open_ok(root_, network);
  ASSERT_TRUE(library);
  EXPECT_TRUE(library->on_network_volume());
  EXPECT_TRUE(library->thumb_cache.on_network_volume);
  auto settings = json_parse_strict(platform::read_file(settings_file()).value_or(""));
  ASSERT_TRUE(settings);
  EXPECT_EQ((*settings)["network_root"], root_.string());
}

TEST_F(LibraryOpen, TheProbeAnswersOnlyForThisLibrary) {
  auto library = open_ok(root_, context_);
  ASSERT_TRUE(library);
  EXPECT_TRUE(block_on(share_link_probe(*library)).value());
  // The open handle keeps the id it was opened with. Another library's manifest at the same root
  // therefore makes the answer false, and so does a missing library folder; in both cases the
  // probe still answers rather than failing.
  ASSERT_TRUE(manifest_write(dot_dir(root_), Manifest{3, Uuid::new_v4()}));
  EXPECT_FALSE(block_on(share_link_probe(*library)).value());
  std::filesystem::remove_all(dot_dir(root_));
  EXPECT_FALSE(block_on(share_link_probe(*library)).value());
}

TEST(LibraryOpenBadInput, EachGivesItsErrorTextAndChangesNothingOnDisk) {
  // Each case prepares a broken state and names the start of the expected message. Both are
  // functions because the paths exist only once the loop has made the case's temporary folder.
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& root, const std::filesystem::path& local)> prepare;
    std::function<std::string(const std::filesystem::path& root, const std::filesystem::path& local)> expected;
    // Set where the device context itself is refused; such a case never gets as far as
    // library_open.
    bool device_context_fails = false;
  };
  const std::vector<Case> cases = {
      {"a folder that is no library",
       [](const auto& root, const auto&) { std::filesystem::create_directories(root / "2024"); },
       [](const auto& root, const auto&) { return "io error at " + root.string() + ": no library at this root"; }},
      {"a malformed manifest",
       [](const auto& root, const auto&) { write_text(dot_dir(root) / "library.json", R"({"schema_version": 3)"); },
       [](const auto& root, const auto&) {
         return "library manifest at " + (dot_dir(root) / "library.json").string() + " is malformed: ";
       }},
      {"a library of schema version 2",
       [](const auto& root, const auto&) {
         write_text(dot_dir(root) / "library.json",
                    R"({"schema_version": 2, "library_uuid": "0b9d4c1e-3f7a-4d2b-9c8e-1a2b3c4d5e6f"})");
       },
       [](const auto& root, const auto&) {
         return "library at " + root.string() + " declares incompatible schema version 2";
       }},
      {"a catalogue from a newer program",
       [](const auto& root, const auto& local) {
         // Takes a valid library and records one migration more than the program knows, as a newer
         // program would have left it.
         const Manifest manifest = make_library_root(root);
         auto pool = catalog_initialize(library_catalog_path(local, manifest.library_uuid));
         ASSERT_TRUE(pool);
         auto connection = pool->acquire();
         exec_ok(**connection, "INSERT INTO schema_migrations (version, description, success, checksum, "
                               "execution_time) VALUES (" + kLaterVersion + ", 'later', true, x'00', 0)");
       },
       [](const auto&, const auto&) {
         return "migration error: migration " + kLaterVersion +
                " was previously applied but is missing in the resolved migrations";
       }},
      {"a malformed device.json",
       [](const auto& root, const auto& local) {
         make_library_root(root);
         write_text(local / "device.json", "{}");
       },
       [](const auto&, const auto& local) { return "device identity at " + (local / "device.json").string() + " is malformed: "; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const auto root = tmp / "photos";
    const auto local = tmp / "local";
    std::filesystem::create_directories(local);
    std::optional<DeviceContext> context;
    // Made before the snapshot is taken, so files written while setting up the context do not
    // count as changes made by the open.
    if (!c.device_context_fails) context = make_context(local);
    c.prepare(root, local);
    const auto before = snapshot(tmp.path());
    std::string error;
    if (context) {
      error = open_error(root, *context);
    } else {
      auto refused = device_context_new(local, "test-computer");
      ASSERT_FALSE(refused);
      error = refused.error().message();
    }
    // Only the start is compared, since some of the expected texts stop at a colon, after which
    // the details of the malformed input follow.
    EXPECT_THAT(error, StartsWith(c.expected(root, local)));
    EXPECT_EQ(changed_files(before, snapshot(tmp.path())), std::vector<std::string>{});
  }
}

TEST_F(LibraryOpen, MalformedDeviceSettingsLoadAsEmptyAndStayAsTheyAre) {
  write_text(settings_file(), "[1, 2");
  auto library = open_ok(root_, context_);
  ASSERT_TRUE(library);
  EXPECT_EQ(library->thumb_cache.capacity_bytes, 2'000'000'000u);
  // Closing the library before reading the file back means that a write during closing would be
  // noticed too.
  library.reset();
  EXPECT_EQ(platform::read_file(settings_file()).value_or(""), "[1, 2");
}

// Runs this test program again as a second instance that opens the library at `root`, and
// returns what it printed about its open.
std::string second_instance_open(const std::filesystem::path& root, const std::filesystem::path& local) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  env_text.push_back("QUILLORY_TEST_SECOND_ROOT=" + root.string());
  env_text.push_back("QUILLORY_TEST_SECOND_LOCAL=" + local.string());
  std::vector<char*> envp;
  // The pointers are collected only after the last push_back, because a growing vector moves its
  // strings and would leave earlier pointers dangling.
  for (auto& text : env_text) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=SecondInstanceChild.OpensTheLibraryNamedByItsEnvironment";
  // On Linux this link leads to the running program, so the child runs the same test binary
  // wherever it was built.
  std::string program = "/proc/self/exe";
  char* argv[] = {program.data(), filter.data(), nullptr};

  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  // After a fork in a program with several threads, the child may only make async-signal-safe
  // calls until it execs. That is why the arguments and the environment are built beforehand and
  // the child leaves with _exit, using status 127, if the exec fails.
  if (child == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  std::string output;
  char buffer[4096];
  // The loop ends at end of file, which comes only when every write end is closed; that is why the
  // parent closes its own copy first. Reading before waitpid also keeps a child with much output
  // from blocking on a full pipe.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  const auto marker = output.find("second instance: ");
  if (marker == std::string::npos) return "no report from the second instance:\n" + output;
  // The marker is 17 characters long and the report runs to the end of its line. With the marker
  // at 100 and the line break at 123, the length is 123 - 100 - 17 = 6, enough for "opened".
  return output.substr(marker + 17, output.find('\n', marker) - marker - 17);
}

TEST(SecondInstanceChild, OpensTheLibraryNamedByItsEnvironment) {
  const char* root = std::getenv("QUILLORY_TEST_SECOND_ROOT");
  const char* local = std::getenv("QUILLORY_TEST_SECOND_LOCAL");
  // In an ordinary run of all tests the variables are not set, and the test skips itself.
  if (root == nullptr || local == nullptr) GTEST_SKIP() << "runs only as the second instance of another test";
  auto opened = block_on(library_open(root, make_context(local)));
  // Tells three outcomes apart: the library opened, the open was refused with a message, or the
  // task itself failed. The parent searches for this exact prefix among the test framework's own
  // output.
  std::printf("second instance: %s\n", opened && *opened ? "opened" : opened ? opened->error().message().c_str() : "failed");
  std::fflush(stdout);
}

TEST_F(LibraryOpen, ASecondInstanceOfTheProgramIsRefusedWhileTheLibraryIsOpen) {
  auto library = open_ok(root_, context_);
  ASSERT_TRUE(library);
  const auto lock_file = library_catalog_dir(context_.local_data_dir, manifest_.library_uuid) / "catalog.lock";
  // The child is a separate process with the same root and local folder, so it meets the lock file
  // that the handle above holds.
  EXPECT_EQ(second_instance_open(root_, context_.local_data_dir),
            "io error at " + lock_file.string() + ": the library is already open in another instance of the program");

  // Within this process a second open joins the lock.
  auto again = open_ok(root_, context_);
  EXPECT_TRUE(again);
  // Both handles are released before the second attempt. The child opening the library then shows
  // that the lock goes with the handles, even though the lock file itself may remain.
  library.reset();
  again.reset();
  EXPECT_EQ(second_instance_open(root_, context_.local_data_dir), "opened");
}

}  // namespace
}  // namespace quillory
