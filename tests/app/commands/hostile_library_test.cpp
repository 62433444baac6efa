// A library folder laid out as a hostile computer could leave it: every folder the program writes
// or reads under .quillory replaced by a link to a folder outside, or every file it opens
// replaced by a FIFO, an original's date folder replaced by a link, videos that are playlists,
// links or devices. Open, import, reconcile, sync, the reaper, the derived-data ingest, every
// reader of an original (face, text and subject passes, the editor, its saved copy, export,
// clipboard, renditions, thumbnail rebuilds, playback proxies) and the asset protocol run against
// it through the page's socket; nothing outside the library is written, read (its files keep
// their access times) or removed, no call waits beyond its time-out, and neither the original nor
// the user's change is lost.
#include <fcntl.h>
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

#include "app/shell/clipboard.h"
#include "core/base/content_hash.h"
#include "core/compute/compute_pools.h"
#include "core/compute/task.h"
#include "core/hash/content_hash_file.h"
#include "core/jobs/background_activity.h"
#include "core/jobs/background_slot.h"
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
#include "core/video/ffmpeg_run.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/runtime_loader.h"
#include "mlrt/subject_segmenter.h"
#include "platform/files.h"
#include "tests/app/commands/library_watch_calls.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/mlrt/runtime_paths.h"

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
// Videos: new "videos" that are an HLS playlist and a concatenation list of a video outside (by
// address) and a FIFO there, a link to that video, a link to a device, a FIFO; and catalogued
// videos whose files became such a playlist, such a link and a link to a device.
enum class Layout { LinkedFolders, Fifos, LinkedDateFolder, HostilePeers, HugeOriginal, Videos };

// A second of ffmpeg's test picture; `seed` sets its size, so that each has content of its own.
void make_clip(const fs::path& out, int seed) {
  const auto ffmpeg = ffmpeg_locate();
  ASSERT_TRUE(ffmpeg) << "ffmpeg is not installed; the set-up installs it";
  const std::string size = std::to_string(32 + 16 * seed) + "x48";
  const auto made = ffmpeg_run_captured(ChildCommand{*ffmpeg,
                                                     {"-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i",
                                                      "testsrc=size=" + size + ":rate=10", "-t", "1", "-c:v", "mpeg4",
                                                      out.string()}},
                                        out.filename().string());
  ASSERT_TRUE(made && made->exit_code == 0);
}

// Every regular file below `folder` made to look read long ago, so that a read moves its access
// time (even under relatime); and the files whose access time moved since.
constexpr timespec kLongAgo{978'307'200, 0};  // 2001-01-01
void access_times_reset(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const timespec times[2] = {kLongAgo, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), times, 0), 0) << entry.path();
  }
}
std::vector<std::string> files_read_since(const fs::path& folder) {
  std::vector<std::string> read;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (info.st_atim.tv_sec != kLongAgo.tv_sec) read.push_back(entry.path().lexically_relative(folder).native());
  }
  return read;
}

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
    // The passes that read originals run with the generated models.
    computer.env.set(std::string(kRuntimePathVariable), (testing::kRuntimeFolder / "libonnxruntime.so.1").native());
    pools.resize(PerformanceMode::Full);
    program.state->background_store(
        std::make_shared<BackgroundSlot>(BackgroundGate(pools, BackgroundGate::Flag::ParallelBackgroundJobs)),
        std::make_shared<BackgroundActivity>(BackgroundGate(pools, BackgroundGate::Flag::BackgroundIgnoresActivity)));
    install_models();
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
    export_dir = computer.dir / "exported";
    fs::create_directories(export_dir);
    // The import files the photo by its date.
    original_path = root / testing::catalogue_rows(*program.state, "SELECT original_path FROM assets").at(0);
    original = platform::read_file(original_path).value();
    hash = testing::catalogue_rows(*program.state, "SELECT hex(original_hash) FROM assets").at(0);
    // The user's change, which must outlive everything below.
    program.ok("library_asset_set_favorite", Json{{"id", id}, {"favorite", true}});
    sentinel_bait();
    lay_out(GetParam());
    before = contents(sentinel);
    access_times_reset(sentinel);
    albums_before = album_names();
  }

  // Imports one file from outside the library: its asset id.
  std::string import_one(const fs::path& file) {
    program.messages().clear();
    program.ok("import_paths",
               Json{{"paths", {file.native()}}, {"importerOffsetMinutes", 0}, {"onEvent", {{"channel", 2}}}});
    for (const Json& frame : program.messages()) {
      if (frame.contains("message") && frame["message"].value("type", "") == "file_imported") {
        return frame["message"]["asset_id"];
      }
    }
    ADD_FAILURE() << file << " was not imported";
    return {};
  }
  fs::path original_of(const std::string& asset) {
    return root / testing::catalogue_rows(*program.state, "SELECT original_path FROM assets WHERE id = '" + asset + "'").at(0);
  }

  void install_models() {
    const fs::path store = computer.dir / "config" / "quillory" / "onnx";
    fs::create_directories(store);
    for (const auto& [model, as] : std::vector<std::pair<std::string, std::string>>{
             {"scrfd.onnx", "scrfd_10g_bnkps.onnx"},
             {"embedder.onnx", "glintr100.onnx"},
             {"ocr_det.onnx", "ch_PP-OCRv5_det_mobile.onnx"},
             {"ocr_rec.onnx", "latin_PP-OCRv5_rec_mobile.onnx"},
             {"scene.onnx", std::string(kSceneImageModelFile)},
             {"text_encoder.onnx", std::string(kSceneTextModelFile)},
             {"segmenter.onnx", std::string(kSubjectModelFile)}}) {
      fs::copy_file(testing::kTestModels / model, store / as);
    }
    fs::create_symlink(testing::kRuntimeFolder / "libonnxruntime.so.1", store / "libonnxruntime.so.1");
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
      // A new photo whose thumbnail shard is a link before the import writes into it.
      testing::write_jpeg(root / "fresh.jpg", 9);
      const fs::path fresh_shard =
          thumb_file_path(root, content_hash_file(root / "fresh.jpg").value(), 512).parent_path();
      if (fresh_shard != thumb_shard) replace_with(fresh_shard, sentinel / "thumbs");
      refused = {{"fresh.jpg", "is a symbolic link, which is not followed"}};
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
      refused = {{"huge.jpg", "more than the 512 MiB a picture may have"}};
      planted = {"more.jpg"};
      return;
    }
    if (layout == Layout::LinkedDateFolder) {
      const fs::path date_folder = root / *original_path.lexically_relative(root).begin();
      fs::rename(date_folder, sentinel / "originals");
      fs::create_symlink(sentinel / "originals", date_folder);
      // The photo the import copied from: no other file of the library holds that content.
      fs::remove(root / "photo.jpg");
      // Gone, so that asking for it rebuilds it from the original.
      fs::remove(thumb_file_path(root, content_hash(), 512));
      return;
    }
    if (layout == Layout::Videos) {
      lay_out_videos();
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

  void lay_out_videos() {
    const fs::path outside = sentinel / "videos";
    fs::create_directories(outside);
    make_clip(outside / "private.mkv", 0);
    ASSERT_EQ(::mkfifo((outside / "segment.ts").c_str(), 0666), 0);
    const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nfile://" +
                                 (outside / "private.mkv").native() + "\n#EXTINF:1.0,\n" +
                                 (outside / "segment.ts").native() + "\n#EXT-X-ENDLIST\n";
    std::ofstream(root / "holiday.mp4") << playlist;
    std::ofstream(root / "joined.mp4") << "ffconcat version 1.0\nfile '" << (outside / "private.mkv").native() << "'\n";
    fs::create_symlink(outside / "private.mkv", root / "linked.mp4");
    fs::create_symlink("/dev/urandom", root / "noise.mp4");
    ASSERT_EQ(::mkfifo((root / "fifo.mp4").c_str(), 0666), 0);
    // Catalogued videos whose files another computer replaced.
    for (int seed = 1; seed <= 3; ++seed) {
      const fs::path clip = computer.dir / ("clip" + std::to_string(seed) + ".mkv");
      make_clip(clip, seed);
      videos.push_back(import_one(clip));
    }
    const fs::path replaced = original_of(videos[0]);
    fs::remove(replaced);
    std::ofstream(replaced) << playlist;
    for (const auto& [video, target] : {std::pair{videos[1], outside / "private.mkv"}, {videos[2], fs::path("/dev/urandom")}}) {
      const fs::path file = original_of(video);
      fs::remove(file);
      fs::create_symlink(target, file);
    }
    const std::string not_a_video = "is not a video container";
    refused = {{"holiday.mp4", not_a_video}, {"joined.mp4", not_a_video}, {replaced.filename().native(), not_a_video}};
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
  ComputePools pools{4, 8ull << 30};
  testing::WireProgram program{computer.state()};
  fs::path sentinel = computer.dir / "sentinel";
  fs::path export_dir;
  fs::path root;
  fs::path original_path;
  std::string original;
  std::string id;
  std::string hash;
  std::map<std::string, std::string> before;
  std::vector<std::string> albums_before;
  // Files of the layout that import and reconcile must refuse, each alone, and what their
  // reason says.
  std::vector<std::pair<std::string, std::string>> refused;
  // Catalogued videos of the layout, whose files are no videos of the library any more.
  std::vector<std::string> videos;
  // New photos of the layout that the import must take in all the same.
  std::vector<std::string> planted;
};

TEST_P(HostileLibrary, NothingOutsideIsTouchedNoCallWaitsAndNothingIsLost) {
  int next_channel = 10;
  const auto channel = [&] { return Json{{"channel", ++next_channel}}; };
  const Json adjusted = Json::parse(
      R"({"ops":[{"type":"adjust","exposure":0.5,"highlights":0.0,"shadows":0.0,"contrast":0.0,"brightness":0.0,)"
      R"("saturation":0.0,"vibrance":0.0,"warmth":0.0,"tint":0.0,"sharpness":0.0}]})");
  std::vector<std::pair<std::string, Json>> calls = {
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
      {"subject_cutout_copy", {{"id", id}}},
      {"ocr_recognize_asset", {{"id", id}}},
      {"library_asset_copy_image", {{"id", id}}},
      {"editor_source_rgba", {{"id", id}, {"maxEdge", 256}}},
      {"library_asset_export", {{"ids", {id}}, {"destDir", export_dir.native()}}},
      {"editor_save_copy", {{"id", id}, {"stack", adjusted}, {"onProgress", channel()}}},
      {"library_asset_view", {{"id", id}}},
  };
  for (const std::string& video : videos) {
    calls.push_back({"library_asset_view", {{"id", video}}});
    for (const bool hevc : {true, false}) {
      calls.push_back({"library_video_playback_path", {{"id", video}, {"decodesHevc", hevc}}});
    }
  }
  shell::clipboard_install(std::make_unique<shell::HeadlessClipboard>());
  memory_peak_reset();
  program.messages().clear();
  for (const auto& [command, args] : calls) {
    const Json answer = timed(command, [&] { return program.page->call_dropping_bytes(command, args); });
    EXPECT_TRUE(answer.contains("ok") || answer.contains("error") || answer.contains("bytes")) << command << ": " << answer;
    if (command == "import_paths" || command == "library_sync_scan") {
      EXPECT_EQ(answer["ok"].value("failed", -1), static_cast<int>(refused.size())) << command << ": " << answer;
    }
    if (command == "library_video_playback_path") {
      EXPECT_TRUE(answer.contains("error")) << answer;
    }
  }
  // The import says why, in plain words, and everything else in the folder is imported.
  for (const auto& [name, reason] : refused) {
    bool said = false;
    for (const Json& frame : program.messages()) {
      const Json& message = frame.value("message", Json::object());
      said = said || (message.value("type", "") == "file_failed" && message.value("path", "").ends_with(name) &&
                      message.value("error", "").find(reason) != std::string::npos);
    }
    EXPECT_TRUE(said) << name << " was not refused saying \"" << reason << "\"";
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
  // The photo's thumbnail (rebuilt from the original when it is gone) and its rendition.
  const std::string token = "token=" + program.fixture->main_token();
  for (const std::string& asked :
       {"/quillory-thumb/" + testing::encode_component(thumb_file_path(root, content_hash(), 512).native()) + "?" + token,
        "/quillory-render/" + id + "?edge=512&" + token}) {
    timed("GET " + asked, [&] { return testing::http_get(program.fixture->port(), asked); });
  }

  // A query with a NUL, and one far longer than any search needs, answer like any other.
  for (const std::string& query : {std::string("photo\0\"", 7), std::string(200'000, 'x') + " y"}) {
    const Json answer = timed("albums_search_query", [&] { return program.page->call("albums_search_query", {{"query", query}}); });
    EXPECT_TRUE(answer.contains("ok")) << answer.dump().substr(0, 200);
  }

  EXPECT_LT(memory_peak_bytes(), kMostMemoryBytes);
  EXPECT_EQ(files_read_since(sentinel), std::vector<std::string>{}) << "files outside the library were read";
  EXPECT_EQ(contents(sentinel), before);
  if (fs::exists(proxies_dir(root)) && !fs::is_symlink(proxies_dir(root))) {
    for (const auto& entry : fs::recursive_directory_iterator(proxies_dir(root))) {
      EXPECT_FALSE(entry.is_regular_file()) << entry.path() << " is a proxy of no video of the library";
    }
  }
  EXPECT_EQ(platform::read_file(original_path).value_or(""), original);
  const std::vector<std::string> albums = album_names();
  for (const std::string& album : albums_before) {
    EXPECT_NE(std::find(albums.begin(), albums.end(), album), albums.end()) << album << " is gone";
  }
  const Json view = program.ok("library_asset_view", {{"id", id}});
  EXPECT_EQ(view.dump().find("\"is_favorite\":false"), std::string::npos) << view;
  EXPECT_EQ(testing::catalogue_rows(*program.state, "SELECT favorite FROM assets").at(0), "1");
}

// The photo (and the layout's videos) removed for good, at the user's word or by the reaper, take
// their catalogue rows with them and nothing outside the library: a file reached through a link
// stays, and the purge still succeeds (the file it could not remove is only logged).
TEST_P(HostileLibrary, APurgeRemovesNothingOutside) {
  Json ids = {id};
  for (const std::string& video : videos) ids.push_back(video);
  EXPECT_TRUE(timed("library_asset_purge", [&] { return program.ok("library_asset_purge", {{"ids", ids}}); }).is_null());
  EXPECT_EQ(testing::catalogue_rows(*program.state, "SELECT COUNT(*) FROM assets").at(0), "0");
  EXPECT_EQ(contents(sentinel), before);
}

TEST_P(HostileLibrary, TheReaperRemovesNothingOutside) {
  // Trashed here long ago.
  testing::catalogue_rows(*program.state, "UPDATE assets SET deleted_at = 1");
  testing::catalogue_rows(*program.state, "DELETE FROM trash_received");
  EXPECT_EQ(timed("library_reaper_run_if_due", [&] { return program.ok("library_reaper_run_if_due", Json::object()); }),
            1 + videos.size());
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
                                           Layout::HugeOriginal, Layout::Videos),
                         [](const auto& param_info) {
                           switch (param_info.param) {
                             case Layout::LinkedFolders: return "LinkedFolders";
                             case Layout::Fifos: return "Fifos";
                             case Layout::LinkedDateFolder: return "LinkedDateFolder";
                             case Layout::HostilePeers: return "HostilePeers";
                             case Layout::HugeOriginal: return "HugeOriginal";
                             case Layout::Videos: return "Videos";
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
