// Adopting a folder through the page's socket: the command, its progress channel and its answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/hash/content_hash_file.h"
#include "core/library/library.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/support/real_fixtures.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

constexpr int kChannel = 9;

// Every file below the folder (".quillory" aside) by its path relative to it, with its content.
std::map<std::string, std::string> files_with_hashes(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename() == ".quillory") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) {
      files[it->path().lexically_relative(folder).string()] = content_hash_file(it->path()).value().to_hex();
    }
  }
  return files;
}

std::multiset<std::string> contents(const std::map<std::string, std::string>& files) {
  std::multiset<std::string> out;
  for (const auto& [path, hash] : files) out.insert(hash);
  return out;
}

class AdoptCommand : public ::testing::Test {
 protected:
  Json adopt_args(const fs::path& folder, const std::string& mode) {
    return Json{{"path", folder.native()}, {"mode", mode}, {"importerOffsetMinutes", 0},
                {"onEvent", {{"channel", kChannel}}}};
  }
  std::vector<Json> messages() {
    std::vector<Json> out;
    for (const Json& frame : program.messages()) {
      if (frame["channel"] == kChannel && frame.contains("message")) out.push_back(frame["message"]);
    }
    return out;
  }
  std::vector<std::string> sql(const std::string& statement) { return testing::catalogue_rows(*program.state, statement); }
  // A copy of the real fixtures, some of them in a sub-folder, beside an empty folder.
  fs::path fixtures_copy() {
    const fs::path copy = computer.dir / "My Photos";
    fs::copy(testing::real_fixtures_dir(), copy, fs::copy_options::recursive);
    fs::create_directories(copy / "Lisbon" / "Day one");
    for (const char* name : {"IMG_4120.JPG", "jpeg-canon-40d.jpg", "fuzz-png.png"}) {
      fs::rename(copy / name, copy / "Lisbon" / "Day one" / name);
    }
    fs::create_directories(copy / "Porto");
    fs::rename(copy / "IMG_E4120.JPG", copy / "Porto" / "IMG_E4120.JPG");
    fs::create_directories(copy / "Empty before");
    return copy;
  }

  testing::TestComputer computer;
  testing::WireProgram program{computer.state()};
};

TEST_F(AdoptCommand, AdoptingTheRealFixturesInPlaceCataloguesEveryFileWhereItIs) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const fs::path folder = fixtures_copy();
  const auto before = files_with_hashes(folder);
  const Json status = program.ok("library_adopt", adopt_args(folder, "index_in_place"));
  EXPECT_EQ(status["kind"], "ready");
  EXPECT_EQ(status["root"], folder.native());
  EXPECT_EQ(files_with_hashes(folder), before) << "nothing moved";

  const std::vector<Json> sent = messages();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent.front()["type"], "scanning");
  ASSERT_EQ(sent.back()["type"], "finished");
  const Json stats = sent.back()["stats"];
  EXPECT_EQ(stats["total_files"], before.size());
  std::set<std::string> imported;
  for (const Json& message : sent) {
    if (message["type"] == "file_imported") {
      imported.insert(fs::path(message["path"].get<std::string>()).lexically_relative(folder).string());
    }
  }
  EXPECT_EQ(imported.size(), stats["imported_photos"].get<std::size_t>() + stats["imported_videos"].get<std::size_t>());
  EXPECT_GT(imported.size(), 60u);
  const auto catalogued = sql("SELECT original_path FROM assets ORDER BY original_path");
  EXPECT_EQ(std::set<std::string>(catalogued.begin(), catalogued.end()), imported);
  EXPECT_EQ(status["stats"]["asset_count"], imported.size());
  EXPECT_GE(stats["failed"], 1) << "the broken fixtures are counted as failed";
  EXPECT_EQ(sql("SELECT name FROM albums ORDER BY name"), (std::vector<std::string>{"Lisbon - Day one", "Porto"}));
}

TEST_F(AdoptCommand, ReorganisingTheRealFixturesMovesWithoutReplacingAndRemovesOnlyWhatItEmptied) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const fs::path folder = fixtures_copy();
  const auto before = files_with_hashes(folder);
  EXPECT_EQ(program.ok("library_adopt", adopt_args(folder, "reorganize"))["kind"], "ready");
  const auto after = files_with_hashes(folder);
  EXPECT_EQ(contents(after), contents(before)) << "every file is still there once, none replaced";
  for (const std::string& path : sql("SELECT original_path FROM assets")) {
    EXPECT_TRUE(path.size() > 5 && std::isdigit(path[0]) && path[4] == '/') << path << " is not in the dated layout";
    EXPECT_TRUE(after.contains(path)) << path;
  }
  EXPECT_TRUE(after.contains("Lisbon/Day one/fuzz-png.png")) << "a file that failed stays where it was";
  EXPECT_FALSE(fs::exists(folder / "Lisbon" / "Day one" / "IMG_4120.JPG"));
  EXPECT_TRUE(fs::is_directory(folder / "Empty before")) << "a folder that was empty before stays";
  EXPECT_FALSE(fs::exists(folder / "Porto")) << "the folder it emptied is gone";
  EXPECT_TRUE(after.contains("MANIFEST.md")) << "what is no media stays";
}

TEST_F(AdoptCommand, RefusedFoldersChangeNothing) {
  const fs::path plain = computer.dir / "plain";
  fs::create_directories(plain / "sub");
  fs::create_directory_symlink(plain, computer.dir / "link");
  EXPECT_EQ(program.ok("library_create", Json{{"path", (computer.dir / "lib").native()}})["kind"], "ready");
  const std::shared_ptr<Library> current = program.state->current_library();
  fs::create_directories(computer.dir / "lib" / "inside");
  struct Case {
    fs::path folder;
    std::string reason;
  };
  const Case cases[] = {
      {computer.dir / "link", "it is a symbolic link; pick the folder it points to"},
      {computer.dir / "lib", "it already holds a library; open it instead"},
      {computer.dir / "lib" / "inside", "it lies inside the library at " + (computer.dir / "lib").native()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(program.error("library_adopt", adopt_args(c.folder, "index_in_place")),
              "cannot adopt " + c.folder.native() + ": " + c.reason);
  }
  EXPECT_FALSE(fs::exists(plain / ".quillory"));
  EXPECT_FALSE(fs::exists(computer.dir / "lib" / "inside" / ".quillory"));
  EXPECT_EQ(program.state->current_library(), current);

  std::optional<LibraryJobHold> other_job = program.state->library_job().try_take();
  EXPECT_EQ(program.error("library_adopt", adopt_args(plain, "index_in_place")), "another library job is already running");
  EXPECT_FALSE(fs::exists(plain / ".quillory"));
  EXPECT_TRUE(messages().empty());
  other_job.reset();
  EXPECT_FALSE(program.error("library_adopt", adopt_args(plain, "move")).empty());
  EXPECT_EQ(program.ok("library_adopt", adopt_args(plain, "index_in_place"))["kind"], "ready");
  EXPECT_TRUE(fs::exists(plain / ".quillory" / "library.json"));
}

}  // namespace
}  // namespace quillory
