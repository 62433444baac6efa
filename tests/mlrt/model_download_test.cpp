#include "mlrt/model_download.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "mlrt/file_digests.h"
#include "tests/mlrt/download_fixtures.h"
#include "tests/mlrt/model_server.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::EventLog;
using testing::Serve;

const std::string kEntry = "package/bin/napi-v6/linux/x64/libonnxruntime.so.1";

class ModelDownload : public ::testing::Test {
 protected:
  ModelDownload() {
    library = tar_gz_entry(kEntry);
    set.dir = dir / "store" / "onnx";
    add_spec("a.onnx", "first model bytes");
    add_spec("b.onnx", std::string(40'000, 'b'));
    RuntimePackage package;
    package.archive = "runtime.tgz";
    package.url = server.base_url() + "/rt/runtime.tgz";
    package.archive_sha256 = digest(archive);
    package.entry = kEntry;
    package.file = "libonnxruntime.so.1";
    package.file_sha256 = digest(library_bytes);
    package.size = archive.size();
    package.kind = RuntimeArchiveKind::TarGz;
    set.runtime = package;
    server.route("/rt/runtime.tgz", Serve::Exact, archive);
  }

  std::string tar_gz_entry(const std::string& name) {
    archive = testing::tar_gz({{"package/README.md", "readme"}, {name, library_bytes}});
    return library_bytes;
  }
  std::string digest(const std::string& bytes) { return testing::sha256_of(bytes, dir / "scratch"); }
  void add_spec(const std::string& file, const std::string& bytes) {
    set.specs.push_back(ModelSpec{file, server.base_url() + "/m/" + file, digest(bytes), bytes.size()});
    server.route("/m/" + file, Serve::Exact, bytes);
    bodies[file] = bytes;
  }
  Status<DownloadError> download() { return download_model_set(set, std::nullopt, log.sink(), cancel); }
  std::size_t requests_for(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.path == path ? 1 : 0;
    return n;
  }
  // Nothing of a download is left beside the installed files.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(set.dir)) return names;
    for (const auto& e : std::filesystem::directory_iterator(set.dir)) {
      const std::string name = e.path().filename().native();
      if (name.ends_with(".part") || name == "runtime.tgz") names.push_back(name);
    }
    return names;
  }

  testing::TempDir dir;
  testing::ModelServer server;
  std::string library_bytes = std::string(5000, '\x7f') + "ELF-ish library";
  std::string archive;
  std::string library;
  std::map<std::string, std::string> bodies;
  ModelSet set;
  EventLog log;
  std::atomic<bool> cancel{false};
};

TEST_F(ModelDownload, FetchesVerifiesAndInstallsEveryFileThenASecondRunFetchesNothing) {
  ASSERT_TRUE(download());
  const std::uint64_t total = bodies["a.onnx"].size() + bodies["b.onnx"].size() + archive.size();
  EXPECT_EQ(log.outline(), (std::vector<std::string>{"started 3 " + std::to_string(total), "done a.onnx fetched",
                                                     "done b.onnx fetched", "done libonnxruntime.so.1 fetched",
                                                     "finished"}));
  EXPECT_EQ(testing::read_file(set.dir / "a.onnx"), bodies["a.onnx"]);
  EXPECT_EQ(testing::read_file(set.dir / "b.onnx"), bodies["b.onnx"]);
  EXPECT_EQ(testing::read_file(set.dir / "libonnxruntime.so.1"), library_bytes);
  EXPECT_TRUE(leftovers().empty());
  // Every verified file is remembered with its digest, so the status reads need not hash it.
  const Json remembered = json_parse_strict(testing::read_file(set.dir / kFileDigestsName)).value();
  EXPECT_EQ(remembered["a.onnx"]["sha256"], set.specs[0].sha256);
  EXPECT_EQ(remembered["b.onnx"]["sha256"], set.specs[1].sha256);
  EXPECT_EQ(remembered["libonnxruntime.so.1"]["sha256"], set.runtime->file_sha256);
  // Progress counts up to the stated length of each file, the archive named while it is fetched.
  const auto progress = log.progress();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().file, "runtime.tgz");
  EXPECT_EQ(progress.back().downloaded_bytes, archive.size());
  EXPECT_EQ(progress.back().total_bytes, archive.size());
  for (const auto& request : server.requests()) EXPECT_EQ(request.user_agent, "Quillory/2026.12.0");

  const std::size_t before = server.requests().size();
  EventLog second;
  ASSERT_TRUE(download_model_set(set, std::nullopt, second.sink(), cancel));
  EXPECT_EQ(server.requests().size(), before);
  EXPECT_EQ(second.outline(), (std::vector<std::string>{"started 3 " + std::to_string(total), "done a.onnx skipped",
                                                        "done b.onnx skipped", "done libonnxruntime.so.1 skipped",
                                                        "finished"}));
}

TEST_F(ModelDownload, APresentFileWithAWrongDigestIsFetchedAgainFromTheStartAndReplaced) {
  testing::write_file(set.dir / "a.onnx", "damaged");
  testing::write_file(set.dir / "a.onnx.part", "left from an earlier run");  // never resumed
  ASSERT_TRUE(download());
  EXPECT_EQ(testing::read_file(set.dir / "a.onnx"), bodies["a.onnx"]);
  EXPECT_EQ(requests_for("/m/a.onnx"), 1u);
}

struct FaultCase {
  const char* name;
  Serve how;
  std::string body;  // what the server sends for a.onnx
  DownloadFailureCode code;
  std::string message_part;
};

class ModelDownloadFaults : public ModelDownload, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ModelDownloadFaults, StopTheDownloadWithTheirCodeAndLeaveNoPartialFile) {
  const FaultCase& c = GetParam();
  server.route("/m/a.onnx", c.how, c.body);
  auto outcome = download();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().code, c.code) << outcome.error().message;
  EXPECT_EQ(outcome.error().file, "a.onnx");
  EXPECT_NE(outcome.error().message.find(c.message_part), std::string::npos) << outcome.error().message;
  EXPECT_EQ(log.outline().back(), "failed a.onnx " + std::string(c.code == DownloadFailureCode::Network ? "network" : "checksum"));
  EXPECT_FALSE(std::filesystem::exists(set.dir / "a.onnx"));
  EXPECT_TRUE(leftovers().empty());
  EXPECT_EQ(requests_for("/m/b.onnx"), 0u);  // the first failure ends the whole download
}

const std::string kA = "first model bytes";
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelDownloadFaults,
    ::testing::Values(
        FaultCase{"NotFound", Serve::NotFound, "", DownloadFailureCode::Network, "/m/a.onnx responded 404 Not Found"},
        FaultCase{"WrongBytes", Serve::Exact, "first model bytez", DownloadFailureCode::Checksum,
                  "the server's a.onnx is not the published file, it holds other bytes (expected SHA-256 "},
        FaultCase{"ShorterThanStated", Serve::LongerLength, kA, DownloadFailureCode::Network,
                  "the download was interrupted: "},
        FaultCase{"MoreThanCataloguedWithLength", Serve::Exact, kA + std::string(100, 'x'),
                  DownloadFailureCode::Checksum, "more than the expected 17 bytes"},
        FaultCase{"MoreThanCataloguedChunked", Serve::Chunked, kA + std::string(5000, 'x'),
                  DownloadFailureCode::Checksum, "more than the expected 17 bytes"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ModelDownload, AChunkedAnswerWithoutALengthCountsAgainstTheCataloguedSize) {
  server.route("/m/b.onnx", Serve::Chunked, bodies["b.onnx"]);
  ASSERT_TRUE(download());
  for (const auto& p : log.progress()) {
    if (p.file == "b.onnx") {
      EXPECT_EQ(p.total_bytes, 40'000u);
    }
  }
  EXPECT_EQ(testing::read_file(set.dir / "b.onnx"), bodies["b.onnx"]);
}

TEST_F(ModelDownload, ARefusedConnectionIsANetworkErrorNamingTheAddress) {
  const std::string url = "http://127.0.0.1:" + std::to_string(testing::ModelServer::refused_port()) + "/m/a.onnx";
  set.specs[0].url = url;
  auto outcome = download();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().code, DownloadFailureCode::Network);
  EXPECT_TRUE(outcome.error().message.starts_with("could not reach " + url + ": ")) << outcome.error().message;
}

TEST_F(ModelDownload, AConnectionThatStopsDeliveringIsGivenUpAsANetworkError) {
  server.route("/m/a.onnx", Serve::Stall, bodies["a.onnx"]);
  auto outcome = download_model_set(set, std::nullopt, log.sink(), cancel, DownloadLimits{std::chrono::seconds(5), std::chrono::seconds(1)});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().code, DownloadFailureCode::Network);
  EXPECT_TRUE(outcome.error().message.starts_with("the download was interrupted: ")) << outcome.error().message;
  EXPECT_TRUE(leftovers().empty());
}

// A mirror that sends a byte now and then never trips the stall limit; the floor on the average
// rate gives the file its bound and says why it stopped.
TEST_F(ModelDownload, AMirrorThatTricklesIsGivenUpOnceItFallsBelowTheAverageRate) {
  server.route("/m/b.onnx", Serve::Drip, bodies["b.onnx"]);
  DownloadLimits limits;
  limits.rate_grace = std::chrono::seconds(1);
  limits.min_average_bytes_per_second = 1000;
  const auto started = std::chrono::steady_clock::now();
  auto outcome = download_model_set(set, std::nullopt, log.sink(), cancel, limits);
  ASSERT_FALSE(outcome);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(outcome.error().code, DownloadFailureCode::Network);
  EXPECT_EQ(outcome.error().file, "b.onnx");
  EXPECT_TRUE(outcome.error().message.starts_with("the server sent ")) << outcome.error().message;
  EXPECT_NE(outcome.error().message.find(", slower than the 1000 bytes a second a download must keep, so it was given up"),
            std::string::npos)
      << outcome.error().message;
  EXPECT_TRUE(std::filesystem::exists(set.dir / "a.onnx")) << "a file that kept the rate is installed";
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ModelDownload, RedirectsAreFollowedOnlyToHttpOrHttps) {
  server.route("/m/moved.onnx", Serve::Redirect, "/m/a.onnx");
  set.specs[0].url = server.base_url() + "/m/moved.onnx";
  ASSERT_TRUE(download());
  EXPECT_EQ(testing::read_file(set.dir / "a.onnx"), bodies["a.onnx"]);

  std::filesystem::remove(set.dir / "a.onnx");
  // The client would follow ftp by default; the refusal comes before any connection is tried.
  const std::string ftp = "ftp://127.0.0.1:" + std::to_string(testing::ModelServer::refused_port()) + "/a.onnx";
  server.route("/m/moved.onnx", Serve::Redirect, ftp);
  auto outcome = download();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().code, DownloadFailureCode::Network);
  EXPECT_NE(outcome.error().message.find("not supported"), std::string::npos) << outcome.error().message;
  EXPECT_FALSE(std::filesystem::exists(set.dir / "a.onnx"));
}

TEST_F(ModelDownload, CancellingAStalledFetchStopsItWithoutAFailedMessageAndKeepsInstalledFiles) {
  server.route("/m/b.onnx", Serve::Stall, bodies["b.onnx"]);
  // Once the stalled fetch has begun, which is after the first file is in place.
  std::thread canceller([&] {
    while (requests_for("/m/b.onnx") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancel = true;
  });
  auto outcome = download();
  canceller.join();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().code, DownloadFailureCode::Cancelled);
  EXPECT_EQ(outcome.error().message, "the download was cancelled");
  EXPECT_EQ(log.outline(), (std::vector<std::string>{log.outline().front(), "done a.onnx fetched"}));
  EXPECT_TRUE(std::filesystem::exists(set.dir / "a.onnx"));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ModelDownload, TheRuntimeArchiveMustHoldTheLibraryEntry) {
  tar_gz_entry("package/other/libonnxruntime.so.1");
  set.runtime->archive_sha256 = digest(archive);
  set.runtime->size = archive.size();
  server.route("/rt/runtime.tgz", Serve::Exact, archive);
  auto outcome = download();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().code, DownloadFailureCode::Checksum);
  EXPECT_EQ(outcome.error().file, "libonnxruntime.so.1");
  EXPECT_EQ(outcome.error().message, "the runtime archive does not contain `" + kEntry + "`");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ModelDownload, ATarEntryNamedWithALeadingDotSlashIsFound) {
  tar_gz_entry("./" + kEntry);
  set.runtime->archive_sha256 = digest(archive);
  set.runtime->size = archive.size();
  server.route("/rt/runtime.tgz", Serve::Exact, archive);
  ASSERT_TRUE(download());
  EXPECT_EQ(testing::read_file(set.dir / "libonnxruntime.so.1"), library_bytes);
}

TEST_F(ModelDownload, TwoDownloadsOfOneSetTakeTurnsSoTheSecondFindsTheFilesInPlace) {
  server.route("/m/a.onnx", Serve::Drip, bodies["a.onnx"]);
  EventLog other;
  Status<DownloadError> first;
  std::thread racer([&] { first = download_model_set(set, std::nullopt, other.sink(), cancel); });
  while (requests_for("/m/a.onnx") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto second = download();
  racer.join();
  EXPECT_TRUE(first) << first.error().message;
  EXPECT_TRUE(second) << second.error().message;
  EXPECT_EQ(requests_for("/m/a.onnx"), 1u);
  EXPECT_EQ(testing::read_file(set.dir / "a.onnx"), bodies["a.onnx"]);
}

}  // namespace
}  // namespace quillory
