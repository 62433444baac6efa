#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace quillory::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string get(const fs::path& path) { return read_file(path).value(); }

TEST(Files, ReadFileTellsMissingFromUnreadable) {
  TempDir dir;
  const auto missing = read_file(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_not_found());

  fs::create_directory(dir / "folder");
  const auto folder = read_file(dir / "folder");
  ASSERT_FALSE(folder);
  EXPECT_FALSE(folder.error().is_not_found());
  EXPECT_FALSE(folder.error().text().empty());
}

TEST(Files, WriteFileSyncedCreatesAndTruncates) {
  TempDir dir;
  ASSERT_TRUE(write_file_synced(dir / "f", std::string("a longer first text\0x", 22)));
  EXPECT_EQ(get(dir / "f"), std::string("a longer first text\0x", 22));
  ASSERT_TRUE(write_file_synced(dir / "f", "short"));
  EXPECT_EQ(get(dir / "f"), "short");
}

// Both the renameat2 path and the path for file systems that refuse its flag.
TEST(Files, NoReplaceMovesNeverReplace) {
  for (auto move : {&rename_no_replace, &detail::rename_no_replace_without_flag}) {
    TempDir dir;
    put(dir / "from", "new");
    put(dir / "taken", "old");
    const auto refused = move(dir / "from", dir / "taken");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().is_already_exists());
    EXPECT_EQ(get(dir / "taken"), "old");
    EXPECT_EQ(get(dir / "from"), "new");

    ASSERT_TRUE(move(dir / "from", dir / "free"));
    EXPECT_EQ(get(dir / "free"), "new");
    EXPECT_FALSE(fs::exists(dir / "from"));
  }
}

TEST(Files, CappedReadRefusesALargerFile) {
  TempDir dir;
  put(dir / "f", std::string(70000, 'x'));
  EXPECT_EQ(read_file(dir / "f", 70000).value().size(), 70000u);
  const auto refused = read_file(dir / "f", 69999);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is_too_large());
}

// What others can plant in a shared folder: links, whether they lead out of it or stay inside, and
// FIFOs that would hold the reader in open(2) for a writer that never comes.
TEST(Files, ReadBelowAFolderFollowsNoLink) {
  TempDir dir;
  fs::create_directories(dir / "share/inner");
  fs::create_directories(dir / "outside");
  put(dir / "share/inner/thumb.webp", "THUMB");
  put(dir / "outside/secret", "SECRET");
  fs::create_symlink(dir / "outside/secret", dir / "share/inner/leak.webp");
  fs::create_symlink(dir / "share/inner/thumb.webp", dir / "share/inner/alias.webp");
  fs::create_symlink(dir / "outside", dir / "share/out");
  fs::create_symlink(dir / "share/inner", dir / "share/inner-alias");
  fs::create_symlink(dir / "share", dir / "share-link");
  ASSERT_EQ(::mkfifo((dir / "share/inner/fifo.webp").c_str(), 0600), 0);
  const fs::path share = dir / "share";
  EXPECT_EQ(read_file_below(share, share / "inner/thumb.webp", 100).value(), "THUMB");
  EXPECT_EQ(read_file_below(dir / "share-link", dir / "share-link/inner/thumb.webp", 100).value(), "THUMB")
      << "a folder reached through a link is still the folder";
  for (const fs::path& refused :
       {share / "inner/leak.webp", share / "inner/alias.webp", share / "out/secret", share / "inner-alias/thumb.webp",
        dir / "outside/secret", share / "../outside/secret"}) {
    const auto read = read_file_below(share, refused, 100);
    ASSERT_FALSE(read) << refused;
    EXPECT_EQ(read.error().code, std::errc::permission_denied) << refused;
  }
  const auto fifo = read_file_below(share, share / "inner/fifo.webp", 100);
  ASSERT_FALSE(fifo);
  EXPECT_EQ(fifo.error().code, std::errc::invalid_argument);
  EXPECT_TRUE(read_file_below(share, share / "inner/missing.webp", 100).error().is_not_found());
  EXPECT_TRUE(read_file_below(share, share / "inner/thumb.webp", 4).error().is_too_large());
  // The same checks for a file handed to another reader by its path.
  EXPECT_EQ(regular_file_below(dir / "share-link", dir / "share-link/inner/thumb.webp").value(),
            real_path(share / "inner/thumb.webp").value());
  EXPECT_EQ(regular_file_below(share, share / "inner/fifo.webp").error().code, std::errc::invalid_argument);
  EXPECT_EQ(regular_file_below(share, share / "inner/leak.webp").error().code, std::errc::permission_denied);
}

// A temporary name that is taken, by a link planted towards another file or by a file left
// behind by a crash, is created afresh: never written through, and never in the way.
TEST(Files, TemporaryFilesAreCreatedAfreshAndNeverThroughALink) {
  TempDir dir;
  put(dir / "victim", "precious");
  fs::create_symlink(dir / "victim", dir / "new.tmp");
  EXPECT_FALSE(write_new_file(dir / "new.tmp", "x"));
  EXPECT_TRUE(fs::is_symlink(dir / "new.tmp"));

  fs::create_symlink(dir / "victim", dir / "target.tmp");
  ASSERT_TRUE(replace_file(dir / "target.tmp", dir / "target", "x"));
  put(dir / "left.tmp", "left");
  ASSERT_TRUE(publish_new_file(dir / "left.tmp", dir / "left", "y"));
  EXPECT_EQ(get(dir / "victim"), "precious");
  EXPECT_FALSE(fs::is_symlink(dir / "target"));
  EXPECT_EQ(get(dir / "target"), "x");
  EXPECT_EQ(get(dir / "left"), "y");
  EXPECT_FALSE(fs::exists(dir / "left.tmp"));
}

TEST(Files, PublishNewFileLeavesAnExistingTargetAndNoTemporary) {
  TempDir dir;
  put(dir / "target", "first");
  const auto refused = publish_new_file(dir / "target.tmp", dir / "target", "second");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is_already_exists());
  EXPECT_EQ(get(dir / "target"), "first");
  EXPECT_FALSE(fs::exists(dir / "target.tmp"));

  ASSERT_TRUE(publish_new_file(dir / "other.tmp", dir / "other", "bytes"));
  EXPECT_EQ(get(dir / "other"), "bytes");
  EXPECT_FALSE(fs::exists(dir / "other.tmp"));
}

TEST(Files, ReplaceFileReplacesOrLeavesThePreviousFile) {
  TempDir dir;
  put(dir / "target", "old");
  ASSERT_TRUE(replace_file(dir / "target.tmp", dir / "target", "new"));
  EXPECT_EQ(get(dir / "target"), "new");
  EXPECT_FALSE(fs::exists(dir / "target.tmp"));

  // A rename over a non-empty folder fails: nothing changes and the temporary file goes.
  fs::create_directories(dir / "busy" / "inside");
  EXPECT_FALSE(replace_file(dir / "busy.tmp", dir / "busy", "x"));
  EXPECT_TRUE(fs::is_directory(dir / "busy" / "inside"));
  EXPECT_FALSE(fs::exists(dir / "busy.tmp"));

  EXPECT_FALSE(replace_file(dir / "missing" / "f.tmp", dir / "missing" / "f", "x"));
}


// Below a trusted base no link is followed, whether the folder is opened whole or made one
// component at a time, and a FIFO in a file's place is refused at once.
TEST(Files, FoldersBelowABaseAreReachedWithoutLinks) {
  TempDir dir;
  fs::create_directories(dir / "share/kept");
  fs::create_directories(dir / "outside");
  fs::create_symlink(dir / "outside", dir / "share/out");
  fs::create_symlink(dir / "share/kept", dir / "share/alias");
  const fs::path share = dir / "share";
  ASSERT_TRUE(open_folder_below(share, share / "made/by/parts", MissingFolders::Create));
  EXPECT_TRUE(fs::is_directory(share / "made/by/parts"));
  EXPECT_TRUE(open_folder_below(share, "kept", MissingFolders::Refuse));
  EXPECT_TRUE(open_folder_below(share, ".", MissingFolders::Refuse));
  for (const auto missing : {MissingFolders::Create, MissingFolders::Refuse}) {
    for (const fs::path& linked : {fs::path("out"), fs::path("out/inner"), fs::path("alias/inner")}) {
      const auto opened = open_folder_below(share, linked, missing);
      ASSERT_FALSE(opened) << linked;
      EXPECT_EQ(opened.error().code, std::errc::permission_denied) << linked;
      EXPECT_NE(opened.error().text().find("is a symbolic link, which is not followed"), std::string::npos);
    }
  }
  EXPECT_TRUE(fs::is_empty(dir / "outside"));
  EXPECT_TRUE(fs::is_empty(share / "kept"));
  EXPECT_TRUE(open_folder_below(share, "absent", MissingFolders::Refuse).error().is_not_found());
  EXPECT_EQ(open_folder_below(share, "../outside", MissingFolders::Refuse).error().code, std::errc::invalid_argument);
  EXPECT_EQ(open_folder_below(share, dir / "outside", MissingFolders::Refuse).error().code,
            std::errc::invalid_argument);
}

TEST(Files, FilesInAnOpenedFolderAreNeverLinksNorFifos) {
  TempDir dir;
  put(dir / "victim", "precious");
  const OwnedFd folder = open_folder_below(dir.path(), ".", MissingFolders::Refuse).value();
  fs::create_symlink(dir / "victim", dir / "link.log");
  ASSERT_EQ(::mkfifo((dir / "fifo.log").c_str(), 0600), 0);
  for (const auto access : {FileAccess::Read, FileAccess::Append}) {
    EXPECT_EQ(open_regular_at(folder, "link.log", access).error().code, std::errc::permission_denied);
    EXPECT_EQ(open_regular_at(folder, "fifo.log", access).error().code, std::errc::invalid_argument);
    EXPECT_EQ(open_regular_at(folder, "../victim", access).error().code, std::errc::invalid_argument);
  }
  EXPECT_EQ(read_file(dir / "fifo.log").error().code, std::errc::invalid_argument);
  EXPECT_EQ(get(dir / "victim"), "precious");

  ASSERT_TRUE(open_regular_at(folder, "day.log", FileAccess::Append));
  ASSERT_TRUE(publish_new_file_at(folder, "a.tmp", "a", "first"));
  EXPECT_TRUE(publish_new_file_at(folder, "a.tmp", "a", "second").error().is_already_exists());
  ASSERT_TRUE(replace_file_at(folder, "a.tmp", "a", "third"));
  EXPECT_EQ(read_file_at(folder, "a", 100).value(), "third");
  EXPECT_TRUE(read_file_at(folder, "a", 2).error().is_too_large());
  ASSERT_TRUE(replace_file_at(folder, "link.log", "victim-copy", "x")) << "a planted temporary name is replaced";
  EXPECT_EQ(get(dir / "victim"), "precious");
  EXPECT_FALSE(fs::exists(dir / "a.tmp"));
}

}  // namespace
}  // namespace quillory::platform
