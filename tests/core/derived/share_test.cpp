#include "core/derived/share.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/oplog/oplog.h"
#include "platform/files.h"
#include "tests/core/derived/derived_fixture.h"
#include "tests/support/without_read_override.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::DerivedTest;
using testing::hash_of;

void write(const fs::path& path, std::string_view bytes = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class ArtifactShareTest : public DerivedTest {
 protected:
  void SetUp() override { library_ = open_computer("first"); }
  LibraryHandle library_;
};

TEST_F(ArtifactShareTest, OnlyFacesFollowTheGeneration) {
  const fs::path derived = root_ / ".quillory" / "derived";
  EXPECT_EQ(derived_kind_dir(*library_, DerivedKind::Faces), derived / "faces" / "v1");
  ASSERT_TRUE(library_setting_set(*library_, "faces_generation", Json("0123456789AB")));
  EXPECT_EQ(derived_kind_dir(*library_, DerivedKind::Faces), derived / "faces" / "v1.0123456789AB");
  EXPECT_EQ(derived_kind_dir(*library_, DerivedKind::Ocr), derived / "ocr" / "v1");
  EXPECT_EQ(derived_kind_dir(*library_, DerivedKind::MediaTypes), derived / "media_types" / "v1");
  std::string digits;
  for (int i = 0; i < 32; ++i) digits += "ab";
  EXPECT_EQ(artifact_path(derived, hash_of(0xAB)), derived / "ab" / (digits + ".cbor"));
}

// Only the names the writer gives are listed: a reader opens exactly those paths, so any other
// spelling of a hash would be listed without being readable.
TEST_F(ArtifactShareTest, ListsOnlyTheNamesTheWriterGives) {
  const fs::path dir = derived_kind_dir(*library_, DerivedKind::Ocr);
  EXPECT_TRUE(artifact_hashes_list(dir).value().empty());  // not there yet

  const auto upper_hex = [](std::uint8_t seed) {
    std::string hex = hash_of(seed).to_hex();
    std::transform(hex.begin(), hex.end(), hex.begin(), ::toupper);
    return hex;
  };
  write(dir / "ab" / (hash_of(0xAB).to_hex() + ".cbor"));
  write(dir / "01" / (hash_of(0x01).to_hex() + ".cbor"));
  write(dir / "cd" / (upper_hex(0xCD) + ".cbor"));                   // upper-case digits
  write(dir / "CE" / (hash_of(0xCE).to_hex() + ".cbor"));            // an upper-case shard
  write(dir / "00" / (hash_of(0x0F).to_hex() + ".cbor"));            // another hash's shard
  write(dir / "zz" / (hash_of(0x0E).to_hex() + ".cbor"));            // no shard's name
  write(dir / (hash_of(0x02).to_hex() + ".cbor"));                   // directly in the kind folder
  write(dir / "03" / (hash_of(0x03).to_hex().substr(1) + ".cbor"));
  write(dir / "04" / (hash_of(0x04).to_hex() + "0.cbor"));
  write(dir / "05" / (hash_of(0x05).to_hex() + ".CBOR"));
  write(dir / "06" / (hash_of(0x06).to_hex() + ".cbor.tmp-" + Uuid::new_v4().to_string()));
  fs::create_directories(dir / "07");
  fs::create_directory_symlink(dir / "ab", dir / "linked");  // a link to a shard is not a shard

  auto listed = artifact_hashes_list(dir);
  ASSERT_TRUE(listed) << listed.error().text();
  EXPECT_EQ(*listed, (std::unordered_set<ContentHash>{hash_of(0xAB), hash_of(0x01)}));

  // A shard that cannot be listed holds back none of the others.
  write(dir / "08" / (hash_of(0x08).to_hex() + ".cbor"));
  fs::permissions(dir / "08", fs::perms::none);
  {
    testing::WithoutReadOverride unprivileged;
    listed = artifact_hashes_list(dir);
  }
  fs::permissions(dir / "08", fs::perms::owner_all);
  ASSERT_TRUE(listed) << listed.error().text();
  EXPECT_EQ(*listed, (std::unordered_set<ContentHash>{hash_of(0xAB), hash_of(0x01)}));
  EXPECT_EQ(artifact_hashes_list(dir).value().size(), 3u);
}

TEST_F(ArtifactShareTest, AFilePublishedFirstStays) {
  const fs::path dir = derived_kind_dir(*library_, DerivedKind::Tags);
  const ContentHash hash = hash_of(9);
  ASSERT_TRUE(artifact_write(dir, hash, "first"));
  auto second = artifact_write(dir, hash, "second");
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().is_already_exists());
  EXPECT_EQ(artifact_read(dir, hash).value(), "first");
  EXPECT_EQ(std::distance(fs::directory_iterator(artifact_path(dir, hash).parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ArtifactShareTest, WithoutTheLibraryFolderNothingIsCreated) {
  const fs::path dir = derived_kind_dir(*library_, DerivedKind::Tags);
  fs::rename(root_ / ".quillory", tmp_ / "away");
  auto written = artifact_write(dir, hash_of(9), "bytes");
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().is_not_found());
  EXPECT_FALSE(fs::exists(root_ / ".quillory"));
}

TEST_F(ArtifactShareTest, FilesThatAreNoArtifactsAreRefusedAsSuch) {
  const fs::path dir = derived_kind_dir(*library_, DerivedKind::Tags);
  write(tmp_ / "elsewhere.cbor", "outside");
  write(artifact_path(dir, hash_of(1)), std::string(kArtifactMaxBytes + 1, 'x'));
  fs::create_directories(artifact_path(dir, hash_of(2)).parent_path());
  fs::create_symlink(tmp_ / "elsewhere.cbor", artifact_path(dir, hash_of(2)));
  fs::create_directories(artifact_path(dir, hash_of(3)));
  for (std::uint8_t seed : {1, 2, 3}) {
    auto read = artifact_read(dir, hash_of(seed));
    ASSERT_FALSE(read) << int(seed);
    EXPECT_TRUE(artifact_read_refused(read.error())) << read.error().text();
  }
  auto missing = artifact_read(dir, hash_of(4));
  ASSERT_FALSE(missing);
  EXPECT_FALSE(artifact_read_refused(missing.error()));
  // A permission the share denies for a while is no fault of the file's.
  EXPECT_FALSE(artifact_read_refused(IoError::from_errno(EACCES)));
  EXPECT_FALSE(artifact_read_refused(IoError::from_errno(EIO)));
}

}  // namespace
}  // namespace quillory
