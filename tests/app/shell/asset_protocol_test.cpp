// The asset protocol serves only files inside its scope, judged on their real path, with one
// byte range where asked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "app/shell/asset_files.h"
#include "tests/app/shell/shell_test_support.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {
namespace {

namespace fs = std::filesystem;

// The tests in this file ask only for files, so the command handler that the server fixture
// requires declines every call.
bool no_dispatch(shell::InvokedCall) { return false; }

// Creates missing parent folders and replaces an existing file's content. The stream is a
// temporary that closes at the end of the statement, so the bytes are written out before the next
// request is made.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}


// Lays out a folder in scope, one outside it, and links between the two, then asks a real server
// for them over HTTP. Member order matters: the server is given a pointer to scope, so scope must
// be built before fixture and destroyed after it. The constructor body therefore widens the scope
// while the server already exists.
class AssetProtocolTest : public ::testing::Test {
 protected:
  AssetProtocolTest() {
    write_file(dir / "library/photo.jpg", "JPEGDATA");
    write_file(dir / "library/clip.mp4", "0123456789");
    write_file(dir / "outside/secret.txt", "SECRET");
    // Its name begins with "library", so comparing paths as plain text would wrongly count it as
    // inside.
    write_file(dir / "library-other/x.jpg", "OTHER");
    // Two links lead out of the library, one to a file and one to a folder. The third stays
    // inside, to show that links as such are not refused.
    fs::create_symlink(dir / "outside/secret.txt", dir / "library/leak.txt");
    fs::create_symlink(dir / "outside", dir / "library/out-folder");
    fs::create_symlink(dir / "library/photo.jpg", dir / "library/alias.jpg");
    scope.allow_directory(dir / "library");
    scope.allow_directory(dir / "library/.quillory/proxies");  // not there yet
  }

  // Takes a path that is already encoded, so that a test can send malformed or doubly encoded
  // text. get() encodes a real path first, and both add the token of the main window.
  HttpAnswer get_raw(const std::string& encoded, const std::map<std::string, std::string>& headers = {}) {
    return http_get(fixture.port(), "/asset/" + encoded + "?token=" + fixture.main_token(), headers);
  }
  HttpAnswer get(const fs::path& path, const std::map<std::string, std::string>& headers = {}) {
    return get_raw(encode_component(path.string()), headers);
  }

  TempDir dir;
  shell::AssetScope scope;
  ServerFixture fixture{&no_dispatch, &scope};
};

TEST_F(AssetProtocolTest, ServesOnlyWhatTheScopeHoldsOnTheRealPath) {
  const std::string root = encode_component(dir.path().string());
  // 403 means the real path is out of scope, 404 that no file is there, a folder included, and 400
  // that the path is not acceptable: relative, with ".." or with a NUL byte. Decoding happens
  // once: "%2e%2e" becomes ".." and gets 400, while "%252e%252e" becomes the literal name
  // "%2e%2e", which does not exist, and gets 404.
  const std::vector<std::pair<std::string, unsigned>> cases = {
      {encode_component((dir / "library/photo.jpg").string()), 200},
      {encode_component((dir / "library/alias.jpg").string()), 200},
      {encode_component((dir / "library/leak.txt").string()), 403},
      {encode_component((dir / "library/out-folder/secret.txt").string()), 403},
      {encode_component((dir / "outside/secret.txt").string()), 403},
      {encode_component((dir / "library-other/x.jpg").string()), 403},
      {encode_component((dir / "library/../outside/secret.txt").string()), 400},
      {root + "%2Flibrary%2F%2e%2e%2Foutside%2Fsecret.txt", 400},
      {root + "%2Flibrary%2F%252e%252e%2Foutside%2Fsecret.txt", 404},
      {root + "%2Flibrary%2Fphoto.jpg%00.txt", 400},
      {root + "%2Flibrary%2Fphoto.jpg%zz", 404},  // a "%" without two hex digits is itself
      {root + "%2Flibrary%2Fmissing.jpg", 404},
      {encode_component((dir / "library").string()), 404},
      {"library%2Fphoto.jpg", 400},
  };
  for (const auto& [encoded, status] : cases) EXPECT_EQ(get_raw(encoded).status, status) << encoded;
  const HttpAnswer photo = get(dir / "library/photo.jpg");
  EXPECT_EQ(photo.body, "JPEGDATA");
  EXPECT_EQ(photo.header("content-type"), "image/jpeg");
  EXPECT_EQ(photo.header("accept-ranges"), "bytes");
}

TEST_F(AssetProtocolTest, AFolderAllowedBeforeItExistsServesOnceCreated) {
  const fs::path proxy = dir / "library/.quillory/proxies/a.mp4";
  // The path is inside the scope, so its absence is a 404 and not a 403.
  EXPECT_EQ(get(proxy).status, 404u);
  write_file(proxy, "PROXY");
  EXPECT_EQ(get(proxy).status, 200u);
  EXPECT_EQ(get(proxy).body, "PROXY");
  // A folder that enters the scope later is served from then on.
  EXPECT_EQ(get(dir / "outside/secret.txt").status, 403u);
  scope.allow_directory(dir / "outside");
  EXPECT_EQ(get(dir / "outside/secret.txt").status, 200u);
}

// Another computer can replace a library's own folder with a link to anywhere: the folder then
// brings nothing into the scope, while the same folder as a real one serves its files.
TEST_F(AssetProtocolTest, ALibraryFolderReplacedByALinkWidensNothing) {
  const fs::path library = dir / "library";
  write_file(library / ".quillory/thumbnails/ab/t.webp", "THUMB");
  fs::create_symlink(dir / "outside", library / ".quillory/faces");
  scope.allow_directory_below(library, library / ".quillory/faces");
  scope.allow_directory_below(library, library / ".quillory/thumbnails");
  // This scope never gets the library as a whole, so the thumbnail below can be served only
  // because its own folder was allowed.
  shell::AssetScope only_own;
  only_own.allow_directory_below(library, library / ".quillory/faces");
  only_own.allow_directory_below(library, library / ".quillory/thumbnails");
  ServerFixture own_fixture{&no_dispatch, &only_own};
  const auto own_get = [&](const fs::path& path) {
    // The port and the token must come from the same fixture, since this second server has a token
    // of its own.
    return http_get(own_fixture.port(), "/asset/" + encode_component(path.string()) + "?token=" + own_fixture.main_token());
  };
  EXPECT_EQ(own_get(library / ".quillory/faces/secret.txt").status, 403u);
  EXPECT_EQ(own_get(dir / "outside/secret.txt").status, 403u);
  EXPECT_EQ(own_get(library / ".quillory/thumbnails/ab/t.webp").body, "THUMB");
  // The first scope holds the whole library, yet the link's target lies in "outside", so it
  // refuses too.
  EXPECT_EQ(get(library / ".quillory/faces/secret.txt").status, 403u);
}

TEST_F(AssetProtocolTest, OneByteRangeIsAnsweredPartially) {
  const fs::path clip = dir / "library/clip.mp4";
  struct Case {
    std::string range;
    unsigned status;
    std::string body;
    std::string content_range;
  };
  // The file has 10 bytes, numbered 0 to 9. "-4" means the last four, so it starts at 10 - 4 = 6,
  // and "8-100" is cut to end at 9. "10-" starts past the end and "-0" asks for nothing, so both
  // get 416. Several ranges, another unit or a reversed range are ignored, and the whole file
  // comes with 200.
  const std::vector<Case> cases = {
      {"bytes=0-3", 206, "0123", "bytes 0-3/10"},   {"bytes=7-", 206, "789", "bytes 7-9/10"},
      {"bytes=-4", 206, "6789", "bytes 6-9/10"},    {"bytes=8-100", 206, "89", "bytes 8-9/10"},
      {"bytes=10-", 416, "", "bytes */10"},         {"bytes=-0", 416, "", "bytes */10"},
      {"bytes=0-1,4-5", 200, "0123456789", ""},     {"items=0-1", 200, "0123456789", ""},
      {"bytes=5-2", 200, "0123456789", ""},
  };
  for (const Case& c : cases) {
    const HttpAnswer answer = get(clip, {{"Range", c.range}});
    EXPECT_EQ(answer.status, c.status) << c.range;
    EXPECT_EQ(answer.body, c.body) << c.range;
    EXPECT_EQ(answer.header("content-range"), c.content_range) << c.range;
  }
  EXPECT_EQ(get(clip).header("content-type"), "video/mp4");
}

TEST_F(AssetProtocolTest, ACopyThatNamesTheFilesVersionIsConfirmedWithoutTheBytes) {
  const fs::path photo = dir / "library/photo.jpg";
  const std::string tag = get(photo).header("etag");
  ASSERT_FALSE(tag.empty());
  // Three ways to match: the tag alone, a weak form of it within a list, and the star. The Range
  // sent along must not turn the 304 into a 206.
  for (const std::string& named : {tag, "\"other\", W/" + tag, std::string("*")}) {
    const HttpAnswer again = get(photo, {{"If-None-Match", named}, {"Range", "bytes=0-1"}});
    EXPECT_EQ(again.status, 304u) << named;
    EXPECT_EQ(again.body, "") << named;
    EXPECT_EQ(again.header("etag"), tag) << named;
  }
  // Rewritten in place, the file is another version: the old tag gets the new bytes.
  write_file(photo, "NEWJPEGDATA");
  const HttpAnswer changed = get(photo, {{"If-None-Match", tag}});
  EXPECT_EQ(changed.status, 200u);
  EXPECT_EQ(changed.body, "NEWJPEGDATA");
  EXPECT_NE(changed.header("etag"), tag);
}

// A file swapped for a FIFO after the scope looked at it must not hold a thread in open(2), where
// a FIFO waits for a writer that never comes.
TEST_F(AssetProtocolTest, AFileSwappedForAFifoNeverStallsTheServer) {
  const fs::path target = dir / "library/swapped.jpg";
  const fs::path fifo = dir / "library/fifo";
  write_file(target, "JPEGDATA");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> swapping{true};
  // RENAME_EXCHANGE swaps the two names in one step, so the requested path keeps flipping between
  // the photo and the FIFO without a gap.
  std::thread swapper([&] {
    while (swapping.load()) ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
  });
  int stalled = 0;
  for (int i = 0; i < 300 && stalled == 0; ++i) {
    // The request runs on its own thread so that a stall can be timed. The future from std::async
    // also waits in its destructor, so a stuck request has to be released before this pass can
    // end.
    std::future<HttpAnswer> answer = std::async(std::launch::async, [&] { return get(target); });
    if (answer.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) ++stalled;
    // A request held in open(2) is let go by a writer, so that the test can end.
    while (answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::timeout) {
      for (const fs::path& path : {target, fifo}) {
        // With O_NONBLOCK, opening a FIFO for writing fails at once if nobody is reading and lets
        // a blocked reader go if somebody is. Both names are tried because the swapping may have
        // put the FIFO under either.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const unsigned status = answer.get().status;
    // The outcome depends on which of the two the server met at each step, so any of these will
    // do. Only a stall is a failure.
    EXPECT_TRUE(status == 200 || status == 404 || status == 403) << status;
  }
  // The flag must be cleared before the join, or the swapping thread would never end.
  swapping.store(false);
  swapper.join();
  EXPECT_EQ(stalled, 0) << "a request waited in open(2) on a FIFO";
}

TEST(ByteRange, LargeFilesKeepTheirOffsets) {
  // Both numbers exceed 32 bits. An offset cut to 32 bits would come out as 5000000000 -
  // 4294967296 = 705032704.
  const std::uint64_t size = 6'000'000'000;
  const shell::ByteRange range = shell::byte_range_parse("bytes=5000000000-", size);
  EXPECT_EQ(range.kind, shell::ByteRange::Kind::Part);
  EXPECT_EQ(range.first, 5'000'000'000u);
  EXPECT_EQ(range.last, size - 1);
  // An empty file has no byte 0, so even a range from the start cannot be met.
  EXPECT_EQ(shell::byte_range_parse("bytes=0-", 0).kind, shell::ByteRange::Kind::Unsatisfiable);
}

}  // namespace
}  // namespace quillory::testing
