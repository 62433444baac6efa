#include "core/library/share_temporaries.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;

const Uuid kThisComputer = *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");
const Uuid kOtherComputer = *Uuid::parse("0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0");

void write_aged(const fs::path& path, std::chrono::seconds age) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "half written";
  const auto when = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - age);
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::set<std::string> files_below(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_symlink() || !entry.is_directory()) files.insert(entry.path().lexically_relative(folder).string());
  }
  return files;
}

// Only this computer's own temporary names go, and only once they are older than any write of
// the program lasts: another computer's file in progress, a file still being written here, the
// finished files and anything reached through a link all stay.
TEST(ShareTemporaries, TheSweepRemovesOnlyThisComputersOldTemporaries) {
  TempDir root;
  TempDir outside;
  const fs::path hidden = root / ".quillory";
  const std::string hash(64, 'a');
  share_temporaries_set_computer(kThisComputer);
  const std::string ours_proxy = "proxies/aa/" + share_temporary_name(hash + ".mp4");
  const std::string ours_thumb = "thumbnails/aa/" + share_temporary_name(hash + "_512.webp");
  const std::string ours_segment = "sync/" + kThisComputer.to_string() + "/" + share_temporary_name("0000000001.ops.ndjson");
  const std::string ours_fresh = "proxies/aa/" + share_temporary_name(hash + ".h264.mp4");
  share_temporaries_set_computer(kOtherComputer);
  const std::string theirs = "proxies/aa/" + share_temporary_name(hash + ".mp4");
  share_temporaries_set_computer(kThisComputer);
  const std::string unowned = "proxies/aa/" + hash + ".mp4.tmp-" + Uuid::new_v4().to_string();
  for (const std::string& old : {ours_proxy, ours_thumb, ours_segment, theirs, unowned, std::string("proxies/aa/" + hash + ".mp4")}) {
    write_aged(hidden / old, 2h);
  }
  write_aged(hidden / ours_fresh, 10min);
  write_aged(outside / share_temporary_name("x.cbor"), 2h);
  fs::create_directories(hidden / "derived");
  fs::create_directory_symlink(outside.path(), hidden / "derived" / "linked");
  const std::set<std::string> outside_before = files_below(outside.path());

  EXPECT_EQ(share_temporaries_sweep(root.path(), kThisComputer, std::chrono::system_clock::now()), 3u);
  EXPECT_EQ(files_below(hidden), (std::set<std::string>{ours_fresh, theirs, unowned, "proxies/aa/" + hash + ".mp4",
                                                        "derived/linked"}));
  EXPECT_EQ(files_below(outside.path()), outside_before);
  // Names made before any library was opened carry no computer, and no sweep takes them.
  EXPECT_EQ(share_temporaries_sweep(root.path(), Uuid{}, std::chrono::system_clock::now() + 24h), 0u);
}

}  // namespace
}  // namespace quillory
