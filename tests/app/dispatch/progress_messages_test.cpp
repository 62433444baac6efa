/*
 * Pins the exact JSON text of scan, import, reconcile and download events, including the order of
 * their members. Most tests run a table of events with the expected text through the matching
 * function and json_write_compact, so renaming, reordering or adding a member shows up as a text
 * difference. The last test sends events through progress_send to a closed FakeChannel and expects
 * an error back.
 */
#include "app/dispatch/progress_messages.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/app/dispatch/fake_call_peer.h"

namespace quillory {
namespace {

// The parse result is dereferenced unchecked while the program starts, so the text must be a
// well-formed UUID.
const Uuid kAsset = *Uuid::parse("0b6f3e4e-8d1c-4a6b-9f00-1c2d3e4f5a6b");
const Uuid kOther = *Uuid::parse("11111111-2222-4333-8444-555555555555");
// Must be written as 18446744073709551615. A detour through a double would round it up to
// 18446744073709551616, so the cases that use it show that the counts stay integers.
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

TEST(ProgressMessages, ScanEventsAreTaggedWithMembersInOrder) {
  const std::pair<ScanEvent, const char*> cases[] = {
      {{ScanEvent::Started{340}}, R"({"type":"started","total":340})"},
      {{ScanEvent::Progress{12, 340}}, R"({"type":"progress","done":12,"total":340})"},
      {{ScanEvent::Progress{4294967295u, 4294967295u}},
       R"({"type":"progress","done":4294967295,"total":4294967295})"},
      {{ScanEvent::Finished{7, true}}, R"({"type":"finished","scanned":7,"cancelled":true})"},
      {{ScanEvent::Failed{"models are \"missing\""}},
       R"({"type":"failed","message":"models are \"missing\""})"},
  };
  // The writer returns a string, so this compares the characters and not the addresses of the
  // literals.
  for (const auto& [event, text] : cases) EXPECT_EQ(json_write_compact(scan_event_json(event)), text);
}

// Member order differs between kinds: file_imported has asset_id before path, while file_skipped
// has path first and then existing_asset_id.
TEST(ProgressMessages, ImportEventsKeepTheirOwnMemberOrders) {
  using namespace import_events;
  const std::string asset = kAsset.to_string();
  const std::string other = kOther.to_string();
  // Members not set here, such as restored and failed, are expected as 0 in the finished text and
  // not left out.
  ImportStats stats;
  stats.total_files = 3;
  stats.imported_photos = 1;
  stats.imported_videos = 1;
  stats.skipped = 1;
  stats.cancelled = true;
  const std::pair<ImportEvent, std::string> cases[] = {
      {Scanning{}, R"({"type":"scanning"})"},
      {Started{kU64Max}, R"({"type":"started","total_files":18446744073709551615})"},
      {FileStarted{"/in/a.jpg"}, R"({"type":"file_started","path":"/in/a.jpg"})"},
      {FileImported{asset, "/in/a.mov", "video"},
       R"({"type":"file_imported","asset_id":"0b6f3e4e-8d1c-4a6b-9f00-1c2d3e4f5a6b","path":"/in/a.mov","asset_kind":"video"})"},
      {FileRestored{asset, "/in/b.jpg"},
       R"({"type":"file_restored","asset_id":"0b6f3e4e-8d1c-4a6b-9f00-1c2d3e4f5a6b","path":"/in/b.jpg"})"},
      {FileSkipped{"/in/c.jpg", other},
       R"({"type":"file_skipped","path":"/in/c.jpg","existing_asset_id":"11111111-2222-4333-8444-555555555555"})"},
      {FileFailed{"/in/say \"hi\"\\.jpg", "broken"},
       R"({"type":"file_failed","path":"/in/say \"hi\"\\.jpg","error":"broken"})"},
      {FileNotMedia{"/in/n\xc3\xa4me.txt"}, "{\"type\":\"file_not_media\",\"path\":\"/in/n\xc3\xa4me.txt\"}"},
      {Finished{stats},
       R"({"type":"finished","stats":{"total_files":3,"imported_photos":1,"imported_videos":1,"restored":0,)"
       R"("skipped":1,"failed":0,"not_media":0,"cancelled":true}})"},
  };
  for (const auto& [event, text] : cases) {
    const std::string written = json_write_compact(import_event_json(event));
    EXPECT_EQ(written, text);
    // Matters most for the paths with quotes, a backslash or a non-ASCII letter: what is written
    // must also be accepted by the strict parser. The letter is expected as its two raw UTF-8
    // bytes, c3 a4, and not as an escape.
    EXPECT_TRUE(json_parse_strict(written).has_value());
  }
}

TEST(ProgressMessages, ReconcileAndDownloadEventsAreTaggedWithMembersInOrder) {
  // The report is ready-made JSON that the finished event nests under "report". The expected text
  // is built by writing this same value, so the test pins the nesting and not the order of members
  // inside the report.
  const Json report = R"({"new_indexed":1,"repointed":0,"marked_missing":0,"cleared_missing":0,"restored":0,
                          "unchanged":5,"failed":0,"skipped_new":0,"removed_rows":0,"cancelled":true})"_json;
  const std::pair<ReconcileEvent, std::string> reconcile[] = {
      {{ReconcileEvent::Scanning{}}, R"({"type":"scanning"})"},
      {{ReconcileEvent::Started{kU64Max}}, R"({"type":"started","candidates":18446744073709551615})"},
      {{ReconcileEvent::Progress{9}}, R"({"type":"progress","processed":9})"},
      {{ReconcileEvent::Finished{report}},
       R"({"type":"finished","report":)" + json_write_compact(report) + "}"},
  };
  for (const auto& [event, text] : reconcile)
    EXPECT_EQ(json_write_compact(reconcile_event_json(event)), text);

  // One failed case for each of the four failure codes used here, because the code goes out as a
  // lower-case word that the receiver may compare.
  const std::pair<DownloadEvent, const char*> download[] = {
      {{DownloadEvent::Started{3, 1000}}, R"({"type":"started","files":3,"total_bytes":1000})"},
      {{DownloadEvent::Progress{"det.onnx", 10, 100}},
       R"({"type":"progress","file":"det.onnx","downloaded_bytes":10,"total_bytes":100})"},
      {{DownloadEvent::FileDone{"det.onnx", true}},
       R"({"type":"file_done","file":"det.onnx","skipped":true})"},
      {{DownloadEvent::Failed{"det.onnx", DownloadFailureCode::Network, "timed out"}},
       R"({"type":"failed","file":"det.onnx","code":"network","message":"timed out"})"},
      {{DownloadEvent::Failed{"f", DownloadFailureCode::Checksum, "m"}},
       R"({"type":"failed","file":"f","code":"checksum","message":"m"})"},
      {{DownloadEvent::Failed{"f", DownloadFailureCode::Disk, "m"}},
       R"({"type":"failed","file":"f","code":"disk","message":"m"})"},
      {{DownloadEvent::Failed{"f", DownloadFailureCode::Cancelled, "m"}},
       R"({"type":"failed","file":"f","code":"cancelled","message":"m"})"},
      {{DownloadEvent::Finished{}}, R"({"type":"finished"})"},
  };
  for (const auto& [event, text] : download) EXPECT_EQ(json_write_compact(download_event_json(event)), text);
}

TEST(ProgressMessages, ASendToAClosedChannelReportsFailure) {
  testing::FakeChannel channel;
  channel.close();
  Status<std::string> sent = progress_send(channel, ScanEvent{ScanEvent::Started{1}});
  // Asserted first, as there is an error to read only when the status holds no value.
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error(), "the progress channel is closed");
  // The other event types must report the closed channel too, instead of dropping the event
  // silently.
  EXPECT_FALSE(progress_send(channel, DownloadEvent{DownloadEvent::Finished{}}).has_value());
  EXPECT_FALSE(progress_send(channel, ReconcileEvent{ReconcileEvent::Scanning{}}).has_value());
}

}  // namespace
}  // namespace quillory
