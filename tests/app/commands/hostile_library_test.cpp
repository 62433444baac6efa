// A library folder laid out as a hostile computer could leave it: every folder the program writes
// or reads under .quillory replaced by a link to a folder outside, or every file it opens
// replaced by a FIFO. Open, import, reconcile, sync, the reaper, the derived-data ingest, the
// face, text and subject commands and the asset protocol run against it through the page's
// socket; nothing outside the library is written, read or removed, no call waits beyond its
// time-out, and neither the original nor the user's change is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "core/sync/library_site.h"
#include "core/sync/outbox_writer.h"
#include "core/sync_runtime/sync_pull.h"
#include "platform/files.h"
#include "tests/app/commands/library_watch_calls.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/library_install/library_fixture.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Far above what any of these calls takes on a busy machine; a call that waits on a FIFO or a
// link never ends at all.
constexpr auto kCallLimit = 60s;

enum class Layout { LinkedFolders, Fifos };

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
    const Uuid other = Uuid::new_v4();
    for (const fs::path& fifo :
         {lease_file_path(root, "ml"), mask, device_sync_dir(root, other) / "0000000001.ops.ndjson",
          artifact_path(derived_kind_dir(*library, DerivedKind::Ocr), content_hash()),
          artifact_path(derived_kind_dir(*library, DerivedKind::Tags), content_hash()), dot() / "faces" / "bait.webp"}) {
      replace_with(fifo, {});
    }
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
};

TEST_P(HostileLibrary, NothingOutsideIsTouchedNoCallWaitsAndNothingIsLost) {
  int next_channel = 10;
  const auto channel = [&] { return Json{{"channel", ++next_channel}}; };
  const std::vector<std::pair<std::string, Json>> calls = {
      {"library_open_at", {{"path", root.native()}}},
      {"import_paths", {{"paths", {root.native()}}, {"importerOffsetMinutes", 0}, {"onEvent", channel()}}},
      {"library_sync_scan", {{"importerOffsetMinutes", 0}, {"onEvent", channel()}}},
      {"library_reaper_run_if_due", Json::object()},
      {"library_maintenance_run", Json::object()},
      {"ml_lease_status", Json::object()},
      {"people_face_crops_backfill", {{"onEvent", channel()}}},
      {"people_scan_run", Json::object()},
      {"ocr_scan_run", {{"onEvent", channel()}}},
      {"tags_scan_run", {{"onEvent", channel()}}},
      {"subject_detect", {{"id", id}}},
      {"library_asset_view", {{"id", id}}},
  };
  for (const auto& [command, args] : calls) {
    const Json answer = timed(command, [&] { return program.page->call(command, args); });
    EXPECT_TRUE(answer.contains("ok") || answer.contains("error")) << command << ": " << answer;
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

  EXPECT_EQ(contents(sentinel), before);
  EXPECT_EQ(platform::read_file(original_path).value_or(""), original);
  const Json view = program.ok("library_asset_view", {{"id", id}});
  EXPECT_EQ(view.dump().find("\"is_favorite\":false"), std::string::npos) << view;
  EXPECT_EQ(testing::catalogue_rows(*program.state, "SELECT favorite FROM assets").at(0), "1");
}

INSTANTIATE_TEST_SUITE_P(Layouts, HostileLibrary, ::testing::Values(Layout::LinkedFolders, Layout::Fifos),
                         [](const auto& param_info) { return param_info.param == Layout::LinkedFolders ? "LinkedFolders" : "Fifos"; });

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
