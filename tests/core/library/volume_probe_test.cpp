#include "core/library/volume_probe.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

TEST(VolumeProbe, DecisionTable) {
  using V = VolumeInfo;
  const struct {
    VolumeInfo info;
    bool network;
  } cases[] = {
      {{V::MountLocal{true}}, false},
      {{V::MountLocal{false}}, true},
      {{V::FileSystemType{0xEF53}}, false},  // ext4
      {{V::FileSystemType{0x01021994}}, false},  // tmpfs
      {{V::FileSystemType{0x517B}}, true},
      {{V::FileSystemType{0x6969}}, true},
      {{V::FileSystemType{0x65735546}}, true},
      {{V::FileSystemType{0xFE534D42}}, true},
      {{V::FileSystemType{0xFF534D42}}, true},
      {{V::CanonicalPath{"\\\\?\\D:\\Photos"}}, false},
      {{V::CanonicalPath{"c:"}}, false},
      {{V::CanonicalPath{"\\\\?\\UNC\\nas\\photos"}}, true},
      {{V::CanonicalPath{"\\\\server\\share"}}, true},
      {{V::CanonicalPath{"D"}}, true},
      {{V::CanonicalPath{""}}, true},
      {{V::CanonicalPath{"1:\\x"}}, true},
      {{V::Undetermined{}}, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(volume_info_is_network(cases[i].info), cases[i].network) << "case " << i;
  }
}

TEST(VolumeProbe, SystemProbeReportsTheFileSystemTypeOrUndetermined) {
  testing::TempDir dir;
  const SystemVolumeProbe probe;
  EXPECT_TRUE(std::holds_alternative<VolumeInfo::FileSystemType>(probe.probe(dir.path()).fact));
  EXPECT_TRUE(std::holds_alternative<VolumeInfo::Undetermined>(probe.probe(dir / "missing").fact));
  EXPECT_TRUE(volume_is_network(probe, dir / "missing"));
}

TEST(VolumeProbe, KindTexts) {
  EXPECT_EQ(volume_kind_text(VolumeKind::Local), "local");
  EXPECT_EQ(volume_kind_text(VolumeKind::Network), "network");
}

}  // namespace
}  // namespace quillory
