/*
 * Checks the hashing of file contents against known BLAKE3 digests and, where it is installed,
 * against the b3sum program. The same files are used to check that content_read keeps bytes only
 * up to a limit, and that missing files, folders and FIFOs come back as errors instead of a hash.
 * The b3sum comparison is optional for the generated file but required for the real fixtures.
 */
#include "core/hash/content_hash_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/fifo_trap.h"
#include "tests/support/real_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The first word of `b3sum --no-names` over the file, or none when b3sum is not installed.
std::optional<std::string> b3sum_of(const std::filesystem::path& path) {
  // The quotes keep a path with spaces in one argument. With the error output dropped, a missing
  // program simply prints nothing, which the read below turns into none.
  const std::string command = "b3sum --no-names '" + path.string() + "' 2>/dev/null";
  // The deleter is pclose, so each early return below also closes the pipe and reaps the child.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return std::nullopt;
  std::array<char, 128> line{};
  if (!std::fgets(line.data(), line.size(), pipe.get())) return std::nullopt;
  std::string text(line.data());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // A BLAKE3 digest of 32 bytes is 64 hex digits; text of another length is not taken for a
  // digest.
  if (text.size() != 64) return std::nullopt;
  return text;
}

TEST(ContentHashFile, KnownDigestsAcrossReadBoundaries) {
  testing::TempDir dir;
  // The BLAKE3 digest of no input.
  write_file(dir / "empty", "");
  EXPECT_EQ(content_hash_file(dir / "empty")->to_hex(),
            "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  write_file(dir / "abc", "abc");
  EXPECT_EQ(content_hash_file(dir / "abc")->to_hex(),
            "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");

  // Longer than one 64 KiB read, and not a multiple of it: compared with b3sum when it is there.
  std::string big;
  // Gives 196625 bytes, three full reads and 17 bytes more. The pattern repeats every 251 bytes,
  // which does not divide 65536, so the blocks differ and a skipped, repeated or swapped block
  // would change the digest.
  for (std::size_t i = 0; i < 3 * 65536 + 17; ++i) big.push_back(static_cast<char>((i * 131) % 251));
  write_file(dir / "big", big);
  const auto hash = content_hash_file(dir / "big");
  ASSERT_TRUE(hash);
  if (const auto reference = b3sum_of(dir / "big")) {
    EXPECT_EQ(hash->to_hex(), *reference);
  } else {
    GTEST_LOG_(INFO) << "b3sum is not installed; the comparison with it was skipped";
  }
  EXPECT_NE(*hash, *content_hash_file(dir / "abc"));
}

TEST(ContentHashFile, FileSystemErrorsArePassedOn) {
  testing::TempDir dir;
  const auto missing = content_hash_file(dir / "deleted-meanwhile.jpg");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_not_found());
  const auto folder = content_hash_file(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().code, std::errc::is_a_directory);
}

TEST(ContentRead, KeepsTheBytesOnlyWithinTheLimitAndTheirHashIsTheStreamedOne) {
  testing::TempDir dir;
  std::string content(200'000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 % 251);
  write_file(dir / "photo.jpg", content);
  const ContentHash streamed = content_hash_file(dir / "photo.jpg").value();
  struct Case {
    std::uint64_t keep_limit;
    bool kept;
  };
  // The limit is inclusive: 200000 keeps a file of exactly that size, 199999 does not. The size is
  // reported in both cases.
  for (const Case c : {Case{200'000, true}, Case{1'000'000, true}, Case{199'999, false}, Case{0, false}}) {
    const auto file = ReadOnlyFile::open(dir / "photo.jpg");
    ASSERT_TRUE(file);
    const auto read = content_read(*file, c.keep_limit);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size, content.size());
    EXPECT_EQ(read->bytes.has_value(), c.kept) << c.keep_limit;
    if (read->bytes) {
      EXPECT_EQ(*read->bytes, content);
      EXPECT_EQ(content_hash_bytes(*read->bytes), streamed);
    }
  }
}

TEST(ReadOnlyFile, AFifoIsRefusedWithoutWaitingForAWriter) {
  testing::TempDir dir;
  testing::make_fifo(dir / "IMG_0001.JPG");
  // The outer optional tells whether the call returned at all, the inner result what it returned.
  // Opening a FIFO for reading normally blocks until a writer opens it.
  std::optional<Result<ContentHash, IoError>> hashed;
  EXPECT_TRUE(testing::returns_without_waiting_on(dir / "IMG_0001.JPG",
                                                  [&] { hashed = content_hash_file(dir / "IMG_0001.JPG"); }));
  ASSERT_TRUE(hashed);
  ASSERT_FALSE(*hashed);
  EXPECT_EQ(hashed->error().code, std::errc::invalid_argument);
  EXPECT_NE(hashed->error().text().find("is not a regular file"), std::string::npos) << hashed->error().text();
}

TEST(ContentHashFile, MatchesB3sumOnEveryRealFixture) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const std::filesystem::path root = testing::real_fixtures_dir();
  // Hashing one file first separates a missing b3sum from a wrong digest; here a missing program
  // fails the test.
  ASSERT_TRUE(b3sum_of(root / "MANIFEST.md")) << "b3sum is not installed (package b3sum, installed by set-up)";
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const auto hash = content_hash_file(entry.path());
    ASSERT_TRUE(hash) << entry.path();
    // When b3sum gives none for a file, the comparison is unequal and fails, so no file is passed
    // over silently.
    EXPECT_EQ(hash->to_hex(), b3sum_of(entry.path())) << entry.path();
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace quillory
