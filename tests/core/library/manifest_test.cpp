#include "core/library/manifest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "core/library/library_paths.h"
#include "platform/files.h"
#include "tests/support/fifo_trap.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const std::string kUuid = "67e55044-10b1-426f-9247-bb680e5fe0c8";

void put(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string manifest_json(const std::string& version) {
  return "{\"schema_version\": " + version + ", \"library_uuid\": \"" + kUuid + "\"}";
}

TEST(Manifest, WritesTheExactBytesAndReadsThemBack) {
  TempDir dir;
  const Manifest manifest{3, *Uuid::parse(kUuid)};
  ASSERT_TRUE(manifest_write(dir.path(), manifest));
  EXPECT_EQ(platform::read_file(dir / "library.json").value(),
            "{\n  \"schema_version\": 3,\n  \"library_uuid\": \"" + kUuid + "\"\n}");
  EXPECT_FALSE(fs::exists(dir / "library.json.tmp"));
  EXPECT_EQ(manifest_read(dir.path()).value(), manifest);

  // Rewriting replaces the previous manifest.
  const Manifest renewed{3, Uuid::new_v4()};
  ASSERT_TRUE(manifest_write(dir.path(), renewed));
  EXPECT_EQ(manifest_read(dir.path()).value(), renewed);
}

TEST(Manifest, WriteFailureNamesTheTemporaryFile) {
  TempDir dir;
  const auto result = manifest_write(dir / "missing", Manifest{3, Uuid::new_v4()});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, LibraryErrorKind::Io);
  EXPECT_EQ(result.error().path, dir / "missing" / "library.json.tmp");
}

TEST(Manifest, ReadingAcceptsOtherKeysAndOtherUuidForms) {
  const auto manifest = manifest_from_text("{\"library_uuid\": \"" + std::string("67E55044-10B1-426F-9247-BB680E5FE0C8") +
                                           "\", \"note\": [1], \"schema_version\": 2}  \n");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->schema_version, 2u);
  EXPECT_EQ(manifest->library_uuid.to_string(), kUuid);
}

TEST(Manifest, MalformedManifestsAreRefused) {
  const std::string good = manifest_json("3");
  for (const std::string& bad : {std::string(), good.substr(0, good.size() / 2), std::string("{\"schema_version\": 3}"),
                                 std::string("{\"library_uuid\": \"") + kUuid + "\"}", manifest_json("-1"),
                                 manifest_json("3.5"), manifest_json("4294967296"), manifest_json("\"3\""),
                                 good + " x", good + "{}", std::string("[3]"),
                                 "{\"schema_version\": 3, \"schema_version\": 3, \"library_uuid\": \"" + kUuid + "\"}",
                                 std::string("{\"schema_version\": 3, \"library_uuid\": \"not-a-uuid\"}"),
                                 std::string("{\"schema_version\": 3, \"library_uuid\": 7}")}) {
    TempDir root;
    put(root / ".quillory" / "library.json", bad);
    const auto inspected = library_root_inspect(root.path());
    ASSERT_FALSE(inspected) << bad;
    EXPECT_EQ(inspected.error().kind, LibraryErrorKind::ManifestMalformed) << bad;
    EXPECT_EQ(inspected.error().path, root / ".quillory" / "library.json");
  }
}

TEST(Manifest, InspectionOfFolders) {
  struct Case {
    const char* name;
    std::optional<std::string> dot_manifest;   // .quillory/library.json
    std::optional<std::string> root_manifest;  // library.json in the root
    std::string expected;                      // none, ready, incompatible <v>
  };
  const Case cases[] = {
      {"empty folder", std::nullopt, std::nullopt, "none"},
      {"current version", manifest_json("3"), std::nullopt, "ready"},
      {"older version", manifest_json("2"), std::nullopt, "incompatible 2"},
      {"newer version", manifest_json("4"), manifest_json("3"), "incompatible 4"},
      {"manifest in the root", std::nullopt, manifest_json("3"), "incompatible 3"},
      {"malformed manifest in the root", std::nullopt, "garbage", "none"},
  };
  for (const auto& c : cases) {
    TempDir root;
    if (c.dot_manifest) put(root / ".quillory" / "library.json", *c.dot_manifest);
    if (c.root_manifest) put(root / "library.json", *c.root_manifest);
    const auto inspected = library_root_inspect(root.path());
    ASSERT_TRUE(inspected) << c.name << ": " << inspected.error().message();
    std::string got = std::visit(
        [](const auto& state) -> std::string {
          using State = std::decay_t<decltype(state)>;
          if constexpr (std::is_same_v<State, RootInspection::Ready>) {
            return state.library_uuid.to_string() == kUuid ? "ready" : "ready with another uuid";
          } else if constexpr (std::is_same_v<State, RootInspection::Incompatible>) {
            return "incompatible " + std::to_string(state.schema_version);
          } else {
            return "none";
          }
        },
        inspected->state);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// Whatever others leave in the manifest's place (a folder, a FIFO that would hold the open for
// good, a link to a manifest elsewhere) is an error at once, never no library.
TEST(Manifest, AnUnreadableManifestIsAnErrorNotNoLibrary) {
  TempDir elsewhere;
  ASSERT_TRUE(manifest_write(elsewhere.path(), Manifest{kLibrarySchemaVersion, Uuid::new_v4()}));
  const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> plants = {
      {"folder", [](const fs::path& dot) { fs::create_directories(dot / "library.json"); }},
      {"FIFO", [](const fs::path& dot) { ASSERT_EQ(::mkfifo((dot / "library.json").c_str(), 0600), 0); }},
      {"link", [&](const fs::path& dot) { fs::create_symlink(elsewhere / "library.json", dot / "library.json"); }},
      {"linked folder", [&](const fs::path& dot) { fs::remove(dot); fs::create_symlink(elsewhere.path(), dot); }},
  };
  for (const auto& [name, plant] : plants) {
    TempDir root;
    fs::create_directories(root / ".quillory");
    plant(root / ".quillory");
    std::optional<Result<RootInspection, LibraryError>> inspected;
    ASSERT_TRUE(testing::returns_without_waiting_on(root / ".quillory" / "library.json",
                                                    [&] { inspected = library_root_inspect(root.path()); }))
        << name << ": the inspection waited on what was planted";
    ASSERT_FALSE(*inspected) << name;
    EXPECT_EQ(inspected->error().kind, LibraryErrorKind::Io) << name;
    EXPECT_FALSE(inspected->error().is_not_found()) << name;
  }
}

TEST(Manifest, RequireLibraryAt) {
  TempDir empty;
  const auto none = require_library_at(empty.path());
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().is_not_found());
  EXPECT_EQ(none.error().message(), "io error at " + empty.path().string() + ": no library at this root");

  TempDir old;
  put(old / ".quillory" / "library.json", manifest_json("2"));
  const auto incompatible = require_library_at(old.path());
  ASSERT_FALSE(incompatible);
  EXPECT_EQ(incompatible.error().message(),
            "library at " + old.path().string() + " declares incompatible schema version 2");

  TempDir current;
  fs::create_directory(dot_dir(current.path()));
  ASSERT_TRUE(manifest_write(dot_dir(current.path()), Manifest{3, Uuid::new_v4()}));
  EXPECT_TRUE(require_library_at(current.path()));
}

}  // namespace
}  // namespace quillory
