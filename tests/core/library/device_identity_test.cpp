#include "core/library/device_context.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(DeviceIdentity, FirstRunCreatesItAndLaterRunsReadItBack) {
  TempDir dir;
  const auto local = dir / "data" / "quillory";  // missing parents are created
  const auto created = device_identity_load_or_create(local, "studio \"pc\"");
  ASSERT_TRUE(created) << created.error().message();
  EXPECT_EQ(created->id.to_string()[14], '4');
  EXPECT_EQ(created->name, "studio \"pc\"");
  EXPECT_EQ(platform::read_file(local / "device.json").value(),
            "{\n  \"id\": \"" + created->id.to_string() + "\",\n  \"name\": \"studio \\\"pc\\\"\"\n}");
  EXPECT_FALSE(fs::exists(local / "device.json.tmp"));

  // A renamed computer keeps its stored name and UUID.
  const auto again = device_identity_load_or_create(local, "renamed");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *created);
}

TEST(DeviceIdentity, MalformedFilesAreRefusedAndLeftAlone) {
  const std::string id = "67e55044-10b1-426f-9247-bb680e5fe0c8";
  for (const std::string& bad :
       {std::string(), std::string("{}"), std::string("{\"id\": \"") + id + "\"",
        std::string("{\"id\": \"nope\", \"name\": \"pc\"}"), std::string("{\"name\": \"pc\"}"),
        std::string("{\"id\": \"") + id + "\"}", std::string("{\"id\": \"") + id + "\", \"name\": 3}",
        std::string("{\"id\": \"") + id + "\", \"name\": \"pc\"} trailing", std::string("\"pc\"")}) {
    TempDir dir;
    std::ofstream(dir / "device.json", std::ios::binary) << bad;
    const auto result = device_identity_load_or_create(dir.path(), "pc");
    ASSERT_FALSE(result) << bad;
    EXPECT_EQ(result.error().kind, LibraryErrorKind::DeviceMalformed) << bad;
    EXPECT_EQ(result.error().path, dir / "device.json");
    EXPECT_EQ(platform::read_file(dir / "device.json").value(), bad);
  }
}

TEST(DeviceIdentity, ReadsWhatItWrites) {
  const DeviceIdentity identity{Uuid::new_v4(), "ordinateur \xc3\xa9quipe\n\\"};
  EXPECT_EQ(device_identity_from_text(device_identity_to_text(identity)).value(), identity);
}

TEST(DeviceIdentity, FileSystemFailuresNameThePathConcerned) {
  TempDir dir;
  fs::create_directory(dir / "device.json");
  const auto unreadable = device_identity_load_or_create(dir.path(), "pc");
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().kind, LibraryErrorKind::Io);
  EXPECT_EQ(unreadable.error().path, dir / "device.json");

  std::ofstream(dir / "file") << "x";
  const auto uncreatable = device_identity_load_or_create(dir / "file" / "quillory", "pc");
  ASSERT_FALSE(uncreatable);
  EXPECT_EQ(uncreatable.error().kind, LibraryErrorKind::Io);

  TempDir blocked;
  fs::create_directories(blocked / "device.json.tmp" / "inside");
  const auto unwritable = device_identity_load_or_create(blocked.path(), "pc");
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error().path, blocked / "device.json.tmp");
  EXPECT_FALSE(fs::exists(blocked / "device.json"));
}

}  // namespace
}  // namespace quillory
