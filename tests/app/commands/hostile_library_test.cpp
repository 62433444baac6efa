// A library folder laid out as a hostile computer could leave it: every folder the program writes
// or reads under .quillory replaced by a link to a folder outside, or every file it opens
// replaced by a FIFO. Open, import, reconcile, sync, the reaper, the derived-data ingest, the
// face, text and subject commands and the asset protocol run against it through the page's
// socket; nothing outside the library is written, read or removed, no call waits beyond its
// time-out, and neither the original nor the user's change is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "core/base/content_hash.h"
#include "core/compute/task.h"
#include "core/derived/share.h"
#include "core/library/lease_file.h"
#include "core/library/library.h"
#include "core/library/library_paths.h"
#include "core/db/connection.h"
#include "core/oplog/op.h"
#include "core/sync/exchange/exchange.h"
#include "core/sync/exchange/segment_files.h"
#include "core/sync/exchange/snapshot_files.h"
#include "core/sync/exchange/outbox_writer.h"
#include "core/sync/runtime/sync_housekeeping.h"
#include "platform/files.h"
#include "tests/app/commands/library_watch_calls.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Far above what any of these calls takes on a busy machine; a call that waits on a FIFO or a
// link never ends at all.
constexpr auto kCallLimit = 60s;

// LinkedDateFolder: the folder the import filed the original in, moved outside the library and
// replaced by a link to it, so that the original's path leads outside through a real-looking name.
// HostilePeers: other computers' sync folders as a hostile one could leave them: the photo trashed
// at time 1, a large segment not yet applied, and a device folder that starts at segment 5 beside
// a snapshot whose vector claims it and whose albums were renamed.
// HugeOriginal: a 6 GB sparse "huge.jpg" (it costs no disk) beside a new photo in the library.
enum class Layout { LinkedFolders, Fifos, LinkedDateFolder, HostilePeers, HugeOriginal };

// Far below what reading the huge original whole would take.
constexpr std::uint64_t kMostMemoryBytes = std::uint64_t{1} << 30;

// Starts a new peak of the process's resident memory.
void memory_peak_reset() { std::ofstream("/proc/self/clear_refs") << "5"; }
// The peak since the last reset (VmHWM).
std::uint64_t memory_peak_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) << 10;
  }
  ADD_FAILURE() << "no VmHWM in /proc/self/status";
  return 0;
}

// Enough that applying them in one transaction would hold the write lock past a command's busy
// wait (5 s), few enough to keep the suite within seconds.
constexpr int kLargeSegmentOps = 60'000;

// One op-log line per operation, written straight into a device's folder.
void write_segment(const fs::path& root, const Uuid& device, std::uint64_t sequence, const std::vector<Op>& ops) {
  fs::create_directories(device_sync_dir(root, device));
  std::ofstream out(device_sync_dir(root, device) / segment_file_name(sequence), std::ios::binary);
  for (const Op& op : ops) out << op_to_json(op).value() << "\n";
}

// Every entry below `folder` with the content of each file: what the sentinel must still hold.
std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).native();
    found[name] = entry.is_regular_file() ? platform::read_file(entry.path()).value_or("<unreadable>") : "<folder>";
  }
  return found;
}

// Runs `call`, failing (and ending the test run, as the stuck thread cannot be taken back) when
// it does not come back in time.
template <class Call>
auto timed(const std::string& name, Call call) {
  auto running = std::async(std::launch::async, std::move(call));
  if (running.wait_for(kCallLimit) == std::future_status::timeout) {
    ADD_FAILURE() << name << " did not answer within " << kCallLimit.count() << " s";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  return running.get();
}

class HostileLibrary : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override {
    ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready");
    root = program.state->current_library()->root;
    testing::write_jpeg(root / "photo.jpg", 7);
    program.messages().clear();
    program.ok("import_paths", Json{{"paths", {(root / "photo.jpg").native()}},
                                    {"importerOffsetMinutes", 0},
                                    {"onEvent", {{"channel", 1}}}});
    for (const Json& frame : program.messages()) {
      if (frame.contains("message") && frame["message"].value("type", "") == "file_imported") {
        id = frame["message"]["asset_id"];
      }
    }
    ASSERT_FALSE(id.empty());
    // The import files the photo by its date.
    original_path = root / testing::catalogue_rows(*program.state, "SELECT original_path FROM assets").at(0);
    original = platform::read_file(original_path).value();
    hash = testing::catalogue_rows(*program.state, "SELECT hex(original_hash) FROM assets").at(0);
    // The user's change, which must outlive everything below.
    program.ok("library_asset_set_favorite", Json{{"id", id}, {"favorite", true}});
    sentinel_bait();
    lay_out(GetParam());
    before = contents(sentinel);
    albums_before = album_names();
  }

  // Folders outside the library, each with a file named as the program names its own files.
  void sentinel_bait() {
    for (const char* folder : {"logs", "device", "snapshots", "proxies", "derived", "leases", "thumbs", "faces", "masks"}) {
      fs::create_directories(sentinel / folder);
      std::ofstream(sentinel / folder / "keep") << folder;
    }
    std::ofstream(sentinel / "leases" / "ml.json") << "theirs";
  }

  ContentHash content_hash() const { return *ContentHash::from_hex(hash); }
  fs::path dot() const { return dot_dir(root); }

  void replace_with(const fs::path& inside, const fs::path& target) {
    fs::remove_all(inside);
    fs::create_directories(inside.parent_path());
    if (target.empty()) {
      ASSERT_EQ(::mkfifo(inside.c_str(), 0666), 0) << inside;
    } else {
      fs::create_symlink(target, inside);
    }
  }

  void lay_out(Layout layout) {
    const std::shared_ptr<Library> library = program.state->current_library();
    const fs::path mask = subject_mask_path(root, content_hash());
    const fs::path thumb_shard = sharded_file_path(thumbnails_dir(root), content_hash(), "512.webp").parent_path();
    const fs::path face_shard = sharded_file_path(faces_dir(root), content_hash(), "x.webp").parent_path();
    if (layout == Layout::LinkedFolders) {
      const std::vector<std::pair<fs::path, fs::path>> links = {
          {dot() / "logs", sentinel / "logs"},         {device_sync_dir(root, library->identity.id), sentinel / "device"},
          {snapshots_dir(root), sentinel / "snapshots"}, {proxies_dir(root), sentinel / "proxies"},
          {dot() / "derived", sentinel / "derived"},   {leases_dir(root), sentinel / "leases"},
          {thumb_shard, sentinel / "thumbs"},          {face_shard, sentinel / "faces"},
          {mask.parent_path(), sentinel / "masks"},
      };
      for (const auto& [inside, target] : links) replace_with(inside, target);
      return;
    }
    if (layout == Layout::HostilePeers) {
      lay_out_peers(*library);
      return;
    }
    if (layout == Layout::HugeOriginal) {
      testing::write_jpeg(root / "more.jpg", 8);
      std::ofstream(root / "huge.jpg", std::ios::binary) << std::string("\xFF\xD8\xFF\xE0", 4);
      fs::resize_file(root / "huge.jpg", std::uintmax_t{6} << 30);
      refused = {"huge.jpg"};
      planted = {"more.jpg"};
      return;
    }
    if (layout == Layout::LinkedDateFolder) {
      const fs::path date_folder = root / *original_path.lexically_relative(root).begin();
      fs::rename(date_folder, sentinel / "originals");
      fs::create_symlink(sentinel / "originals", date_folder);
      return;
    }
    const Uuid other = Uuid::new_v4();
    for (const fs::path& fifo :
         {lease_file_path(root, "ml"), mask, device_sync_dir(root, other) / "0000000001.ops.ndjson",
          artifact_path(derived_kind_dir(*library, DerivedKind::Ocr), content_hash()),
          artifact_path(derived_kind_dir(*library, DerivedKind::Tags), content_hash()), dot() / "faces" / "bait.webp"}) {
      replace_with(fifo, {});
    }
  }

  void lay_out_peers(Library& library) {
    const Uuid peer = Uuid::new_v4();
    const auto now = static_cast<std::uint64_t>(library.clock->now());
    // The photo trashed at time 1: it arrives now, and the 30 days count from now. An album that
    // this computer follows from the peer.
    write_segment(root, peer, 1,
                  {Op{Hlc{now, 0, peer}, AssetKey{content_hash()}, OpField::DeletedAt, std::int64_t{1}},
                   Op{Hlc{now, 1, peer}, AlbumKey{Uuid::new_v4()}, OpField::AlbumName, std::string("ours")}});
    ASSERT_TRUE(block_on(sync_pull_and_ingest(program.state->current_library())));

    const Uuid gap = Uuid::new_v4();
    write_segment(root, gap, 5, {Op{Hlc{now, 1, gap}, SettingKey{"theme"}, OpField::Setting, Json("dark")}});
    const fs::path forged = computer.dir / "forged.sqlite";
    testing::catalogue_rows(*program.state, "VACUUM INTO '" + forged.native() + "'");
    SnapshotVector vector{0, {{gap, 4}, {peer, 1}}};
    {
      db::ConnectionSettings settings;
      settings.file = forged;
      settings.journal_mode = db::JournalMode::Delete;
      auto connection = db::Connection::open(settings).value();
      ASSERT_TRUE(connection.execute("UPDATE albums SET name = 'forged'"));
      vector.catalog_version = store_catalog_version(connection).value();
    }
    ASSERT_TRUE(snapshot_vector_write(*library_sync_site(library).share, snapshots_dir(root), Hlc{now, 2, gap}, forged,
                                      vector));

    std::vector<Op> ratings;
    for (int i = 0; i < kLargeSegmentOps; ++i) {
      ratings.push_back(Op{Hlc{now, static_cast<std::uint32_t>(i + 1), peer}, AssetKey{content_hash()}, OpField::Rating,
                           static_cast<std::uint64_t>(i % 5)});
    }
    write_segment(root, peer, 2, ratings);
  }

  std::vector<std::string> album_names() {
    return testing::catalogue_rows(*program.state, "SELECT id || ' ' || name FROM albums ORDER BY id");
  }

  testing::TestComputer computer;
  testing::WireProgram program{computer.state()};
  fs::path sentinel = computer.dir / "sentinel";
  fs::path root;
  fs::path original_path;
  std::string original;
  std::string id;
  std::string hash;
  std::map<std::string, std::string> before;
  std::vector<std::string> albums_before;
  // Files of the layout that import and reconcile must refuse, each alone.
  std::vector<std::string> refused;
  // New photos of the layout that the import must take in all the same.
  std::vector<std::string> planted;
};

TEST_P(HostileLibrary, NothingOutsideIsTouchedNoCallWaitsAndNothingIsLost) {
  int next_channel = 10;
  const auto channel = [&] { return Json{{"channel", ++next_channel}}; };
  const std::vector<std::pair<std::string, Json>> calls = {
      {"library_open_at", {{"path", root.native()}}},
      {"library_reaper_run_if_due", Json::object()},
      {"import_paths", {{"paths", {root.native()}}, {"importerOffsetMinutes", 0}, {"onEvent", channel()}}},
      {"library_sync_scan", {{"importerOffsetMinutes", 0}, {"onEvent", channel()}}},
      {"library_maintenance_run", Json::object()},
      {"ml_lease_status", Json::object()},
      {"people_face_crops_backfill", {{"onEvent", channel()}}},
      {"people_scan_run", Json::object()},
      {"ocr_scan_run", {{"onEvent", channel()}}},
      {"tags_scan_run", {{"onEvent", channel()}}},
      {"subject_detect", {{"id", id}}},
      {"library_asset_view", {{"id", id}}},
  };
  memory_peak_reset();
  program.messages().clear();
  for (const auto& [command, args] : calls) {
    const Json answer = timed(command, [&] { return program.page->call(command, args); });
    EXPECT_TRUE(answer.contains("ok") || answer.contains("error")) << command << ": " << answer;
    if (command == "import_paths" || command == "library_sync_scan") {
      EXPECT_EQ(answer["ok"].value("failed", -1), static_cast<int>(refused.size())) << command << ": " << answer;
    }
  }
  // The import says why, in plain words, and everything else in the folder is imported.
  for (const std::string& name : refused) {
    bool said = false;
    for (const Json& frame : program.messages()) {
      const Json& message = frame.value("message", Json::object());
      said = said || (message.value("type", "") == "file_failed" && message.value("path", "").ends_with(name) &&
                      message.value("error", "").find("more than the 512 MiB a picture may have") != std::string::npos);
    }
    EXPECT_TRUE(said) << name;
  }
  const auto originals = testing::catalogue_rows(*program.state, "SELECT original_path FROM assets");
  for (const std::string& name : planted) {
    const bool imported = std::any_of(originals.begin(), originals.end(),
                                      [&](const std::string& path) { return fs::path(path).filename() == name; });
    EXPECT_TRUE(imported) << name << " was not imported";
  }

  // The sync: this computer's outbox sent, other computers' segments and derived results read.
  const std::shared_ptr<Library> library = program.state->current_library();
  ASSERT_TRUE(library);
  timed("outbox flush", [&] { return writer_flush_outbox(library_sync_site(*library)).has_value(); });
  timed("pull and ingest", [&] { return block_on(sync_pull_and_ingest(library)).has_value(); });

  // The asset protocol never serves what lies outside, nor waits on a FIFO.
  for (const fs::path& asked :
       {dot() / "faces/bait.webp", dot() / "faces" / hash.substr(0, 2) / "keep",
        sharded_file_path(thumbnails_dir(root), content_hash(), "keep"), proxies_dir(root) / "keep"}) {
    const testing::HttpAnswer answer = timed("asset " + asked.native(), [&] {
      return testing::http_get(program.fixture->port(), "/asset/" + testing::encode_component(asked.native()) + "?token=" + program.fixture->main_token());
    });
    EXPECT_NE(answer.status, 200u) << asked;
  }

  // A query with a NUL, and one far longer than any search needs, answer like any other.
  for (const std::string& query : {std::string("photo\0\"", 7), std::string(200'000, 'x') + " y"}) {
    const Json answer = timed("albums_search_query", [&] { return program.page->call("albums_search_query", {{"query", query}}); });
    EXPECT_TRUE(answer.contains("ok")) << answer.dump().substr(0, 200);
  }

  EXPECT_LT(memory_peak_bytes(), kMostMemoryBytes);
  EXPECT_EQ(contents(sentinel), before);
  EXPECT_EQ(platform::read_file(original_path).value_or(""), original);
  const std::vector<std::string> albums = album_names();
  for (const std::string& album : albums_before) {
    EXPECT_NE(std::find(albums.begin(), albums.end(), album), albums.end()) << album << " is gone";
  }
  const Json view = program.ok("library_asset_view", {{"id", id}});
  EXPECT_EQ(view.dump().find("\"is_favorite\":false"), std::string::npos) << view;
  EXPECT_EQ(testing::catalogue_rows(*program.state, "SELECT favorite FROM assets").at(0), "1");
}

// The photo removed for good, at the user's word or by the reaper, takes its catalogue rows with
// it and nothing outside the library: a file reached through a link stays, and the purge still
// succeeds (the file it could not remove is only logged).
TEST_P(HostileLibrary, APurgeRemovesNothingOutside) {
  EXPECT_TRUE(timed("library_asset_purge", [&] { return program.ok("library_asset_purge", {{"ids", {id}}}); }).is_null());
  EXPECT_EQ(testing::catalogue_rows(*program.state, "SELECT COUNT(*) FROM assets").at(0), "0");
  EXPECT_EQ(contents(sentinel), before);
}

TEST_P(HostileLibrary, TheReaperRemovesNothingOutside) {
  // Trashed here long ago.
  testing::catalogue_rows(*program.state, "UPDATE assets SET deleted_at = 1");
  testing::catalogue_rows(*program.state, "DELETE FROM trash_received");
  EXPECT_EQ(timed("library_reaper_run_if_due", [&] { return program.ok("library_reaper_run_if_due", Json::object()); }), 1);
  EXPECT_EQ(testing::catalogue_rows(*program.state, "SELECT COUNT(*) FROM assets").at(0), "0");
  EXPECT_EQ(contents(sentinel), before);
}

// Whatever the pull has to apply (the large segment of HostilePeers), the user's own changes made
// meanwhile succeed and stay.
TEST_P(HostileLibrary, TheUsersChangesGoOnWhileThePullApplies) {
  const std::shared_ptr<Library> library = program.state->current_library();
  auto pull = std::async(std::launch::async, [&] { return block_on(sync_pull_and_ingest(library)).has_value(); });
  bool favorite = true;
  int changes = 0;
  while (pull.wait_for(0s) != std::future_status::ready || changes == 0) {
    favorite = !favorite;
    const Json answer = program.page->call("library_asset_set_favorite", {{"id", id}, {"favorite", favorite}});
    ASSERT_TRUE(answer.contains("ok")) << "the user's change failed: " << answer;
    ++changes;
  }
  EXPECT_TRUE(timed("pull", [&] { return pull.get(); }));
  EXPECT_EQ(testing::catalogue_rows(*program.state, "SELECT favorite FROM assets").at(0), favorite ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(Layouts, HostileLibrary,
                         ::testing::Values(Layout::LinkedFolders, Layout::Fifos, Layout::LinkedDateFolder, Layout::HostilePeers,
                                           Layout::HugeOriginal),
                         [](const auto& param_info) {
                           switch (param_info.param) {
                             case Layout::LinkedFolders: return "LinkedFolders";
                             case Layout::Fifos: return "Fifos";
                             case Layout::LinkedDateFolder: return "LinkedDateFolder";
                             case Layout::HostilePeers: return "HostilePeers";
                             case Layout::HugeOriginal: return "HugeOriginal";
                           }
                           return "";
                         });

// A library folder whose manifest is a FIFO does not open, at once, and says why.
TEST(HostileLibraryOpen, AFifoManifestIsRefusedWithoutWaiting) {
  testing::TestComputer computer;
  testing::WireProgram program{computer.state()};
  const fs::path folder = computer.dir / "fifo-library";
  fs::create_directories(dot_dir(folder));
  ASSERT_EQ(::mkfifo((dot_dir(folder) / "library.json").c_str(), 0666), 0);
  const std::string refused =
      timed("library_open_at", [&] { return program.error("library_open_at", {{"path", folder.native()}}); });
  EXPECT_NE(refused.find("is not a regular file"), std::string::npos) << refused;
}

}  // namespace
}  // namespace quillory
