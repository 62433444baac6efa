#include "core/assets/asset_purge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/observability/log.h"
#include "tests/core/assets/open_library_fixture.h"
#include "tests/support/read_only_mount.h"
#include "tests/support/without_read_override.h"

namespace quillory {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::hash_of;
using testing::write_file;

// Keeps the warnings of the whole test program; installed once.
class WarningRecorder final : public LogSubscriber {
 public:
  bool enabled(LogLevel level, std::string_view) const override { return level >= LogLevel::Warn; }
  void write(const LogEvent& event) override {
    std::lock_guard lock(mutex);
    lines.emplace_back(event.message);
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

WarningRecorder& warnings() {
  static WarningRecorder* recorder = [] {
    auto owned = std::make_unique<WarningRecorder>();
    WarningRecorder* raw = owned.get();
    log_subscriber_install(std::move(owned));
    return raw;
  }();
  return *recorder;
}

class AssetPurge : public testing::OpenLibraryTest {
 protected:
  void SetUp() override {
    OpenLibraryTest::SetUp();
    std::lock_guard lock(warnings().mutex);
    warnings().lines.clear();
  }
  std::vector<std::string> warning_lines() {
    std::lock_guard lock(warnings().mutex);
    return warnings().lines;
  }
  void purge(std::vector<Uuid> ids) {
    auto purged = assets_purge(library(), ids);
    ASSERT_TRUE(purged) << purged.error().message();
  }
  // An indexed asset with EXIF, a thumbnail, a media type, tags, text, a face and an edit.
  std::string add_full_asset(const ContentHash& hash, const std::string& path) {
    const std::string id = add_asset(hash, path);
    const std::string thumb = ".quillory/thumbnails/" + hash.to_hex().substr(0, 2) + "/" + hash.to_hex() + ".512.webp";
    exec("INSERT INTO exif (asset_id, json) VALUES ('" + id + "', '{}')");
    exec("INSERT INTO thumbs (asset_id, size, path, width, height, generated_at) VALUES ('" + id + "', 512, '" +
         thumb + "', 1, 1, 1)");
    exec("INSERT INTO asset_media_types (asset_id, media_type) VALUES ('" + id + "', 'selfie')");
    exec("INSERT INTO asset_tags (asset_id, label_id, probability) VALUES ('" + id + "', 'dog', 0.9)");
    const std::int64_t rowid = count("SELECT COALESCE(MAX(fts_rowid), 0) + 1 FROM assets_fts_map");
    exec("INSERT INTO assets_fts_map (asset_id, fts_rowid, filename, place, exif_text, person_names, ocr_text, "
         "tag_text) VALUES ('" + id + "', " + std::to_string(rowid) + ", 'sunset.jpg', 'Oslo', '', '', '', 'dog')");
    exec("INSERT INTO assets_fts (rowid, filename, place, exif_text, person_names, ocr_text, tag_text) VALUES (" +
         std::to_string(rowid) + ", 'sunset.jpg', 'Oslo', '', '', '', 'dog')");
    exec("INSERT INTO asset_ocr (asset_id, source_w, source_h, scanned_at) VALUES ('" + id + "', 8, 6, 1)");
    exec("INSERT INTO asset_texts (asset_id, line_index, text, confidence, quad_json) VALUES ('" + id +
         "', 0, 'hello', 0.9, '[]')");
    const Uuid face = Uuid::new_v4();
    add_face(id, face);
    exec("INSERT INTO face_embeddings (face_id, embedding, dim) VALUES ('" + face.to_string() + "', x'00', 1)");
    add_edit(id, R"({"ops":[]})");
    write_file(root() / path);
    write_file(root() / thumb);
    write_file(proxy_file_path(root(), hash));
    write_file(subject_mask_path(root(), hash));
    write_file(face_crop_path(root(), hash, Uuid::new_v4()));
    return id;
  }
  std::vector<std::string> outbox() { return texts("SELECT op_json FROM sync_outbox ORDER BY id"); }
};

TEST_F(AssetPurge, RowsAreNotDeletedWithoutForeignKeys) {
  const std::string id = add_full_asset(hash_of(1), "2024/sunset.jpg");
  auto c = connection();
  testing::exec_ok(*c, "PRAGMA foreign_keys = OFF");
  auto refused = asset_rows_delete(*c, *Uuid::parse(id));
  testing::exec_ok(*c, "PRAGMA foreign_keys = ON");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("foreign keys are off"), std::string::npos) << refused.error().message();
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets_fts_map WHERE asset_id = '" + id + "'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM thumbs WHERE asset_id = '" + id + "'"), 1);
}

TEST_F(AssetPurge, RemovesRowsFilesAndJournalsTheRemovedPath) {
  const std::string gone = add_full_asset(hash_of(1), "2024/sunset.jpg");
  const std::string kept = add_full_asset(hash_of(0x01 + 0x10), "2024/other.jpg");
  // A crop in the same shard folder of another hash that starts alike stays.
  const ContentHash neighbour = hash_of(1);
  ContentHash::Bytes near = neighbour.bytes();
  near[31] = 2;
  write_file(face_crop_path(root(), ContentHash(near), Uuid::new_v4()));

  purge({*Uuid::parse(gone)});

  for (std::string_view table : {"assets WHERE id", "exif WHERE asset_id", "thumbs WHERE asset_id",
                                 "asset_media_types WHERE asset_id", "asset_tags WHERE asset_id",
                                 "asset_ocr WHERE asset_id", "asset_texts WHERE asset_id",
                                 "assets_fts_map WHERE asset_id", "faces WHERE asset_id"}) {
    EXPECT_EQ(count("SELECT COUNT(*) FROM " + std::string(table) + " = '" + gone + "'"), 0) << table;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM face_embeddings"), 1) << "only the other asset's";
  EXPECT_EQ(count("SELECT COUNT(*) FROM edits WHERE asset_id = '" + gone + "'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets_fts WHERE assets_fts MATCH 'sunset'"), 1) << "only the other asset";
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE id = '" + kept + "'"), 1);

  EXPECT_FALSE(std::filesystem::exists(root() / "2024/sunset.jpg"));
  EXPECT_TRUE(std::filesystem::exists(root() / "2024/other.jpg"));
  EXPECT_FALSE(std::filesystem::exists(proxy_file_path(root(), hash_of(1))));
  EXPECT_FALSE(std::filesystem::exists(subject_mask_path(root(), hash_of(1))));
  const auto shard = face_crop_path(root(), hash_of(1), Uuid{}).parent_path();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shard), std::filesystem::directory_iterator{}), 1)
      << "only the neighbour's crop";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(thumbnails_dir(root()) / "01"),
                          std::filesystem::directory_iterator{}),
            0);

  const auto ops = outbox();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_THAT(ops[0], HasSubstr("\"entity\":\"asset:" + hash_of(1).to_hex() + "\""));
  EXPECT_THAT(ops[0], HasSubstr("\"field\":\"file_removed\",\"value\":\"2024/sunset.jpg\""));
  EXPECT_THAT(warning_lines(), ElementsAre());
}

// Whatever this program keeps for a content goes with it: no copy of the photo or video stays
// in the share for others to see, while another content's files, even in the same shard, stay.
// The machine-learning results published for the content stay too: they are every computer's,
// and the content imported again takes them over.
TEST_F(AssetPurge, EveryFileDerivedFromTheContentGoesAndNoOtherContentsFile) {
  const ContentHash hash = hash_of(1);
  ContentHash::Bytes near = hash.bytes();
  near[31] = 2;
  const ContentHash neighbour(near);
  const auto derived_files = [&](const ContentHash& of) {
    const std::string hex = of.to_hex();
    const std::filesystem::path shard = hex.substr(0, 2);
    return std::vector<std::filesystem::path>{
        thumb_file_path(root(), of, 512),
        thumb_file_path(root(), of, 256),
        proxy_file_path(root(), of),
        proxies_dir(root()) / shard / (hex + ".h264.mp4"),
        subject_mask_path(root(), of),
        face_crop_path(root(), of, Uuid::new_v4()),
    };
  };
  const auto published = [&](const ContentHash& of) {
    const std::string hex = of.to_hex();
    const std::filesystem::path shard = hex.substr(0, 2);
    return std::vector<std::filesystem::path>{
        derived_dir(root()) / "faces" / "v1.0a1b" / shard / (hex + ".cbor"),
        derived_dir(root()) / "tags" / "v1" / shard / (hex + ".cbor"),
    };
  };
  const auto gone = derived_files(hash);
  auto kept = derived_files(neighbour);
  for (const auto& of : {hash, neighbour}) {
    for (auto& path : published(of)) kept.push_back(std::move(path));
  }
  const std::string id = add_asset(hash, "2024/clip.mov");
  write_file(root() / "2024/clip.mov");
  for (const auto& path : gone) write_file(path);
  for (const auto& path : kept) write_file(path);

  purge({*Uuid::parse(id)});

  for (const auto& path : gone) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_THAT(warning_lines(), ElementsAre());
}

TEST_F(AssetPurge, StoredPathsThatCouldLeaveTheOriginalsAreNeverDeletedNorJournaled) {
  write_file(dir_ / "outside.jpg");
  const std::string escaping = add_asset(hash_of(1), "../outside.jpg");
  write_file(dot_dir(root()) / "library.json.bak");
  const std::string hidden = add_asset(hash_of(2), ".quillory/library.json.bak");
  exec("INSERT INTO thumbs (asset_id, size, path, width, height, generated_at) VALUES ('" + escaping +
       "', 512, '.quillory/thumbnails/../library.json', 1, 1, 1)");
  write_file(subject_mask_path(root(), hash_of(1)));

  purge({*Uuid::parse(escaping), *Uuid::parse(hidden)});

  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "outside.jpg"));
  EXPECT_TRUE(std::filesystem::exists(dot_dir(root()) / "library.json.bak"));
  EXPECT_TRUE(std::filesystem::exists(dot_dir(root()) / "library.json"));
  EXPECT_FALSE(std::filesystem::exists(subject_mask_path(root(), hash_of(1)))) << "its other files go as usual";
  EXPECT_THAT(outbox(), ElementsAre());
}

TEST_F(AssetPurge, AFileThatCannotBeRemovedIsLoggedAndThePurgeSucceeds) {
  const std::string id = add_asset(hash_of(1), "locked.jpg");
  write_file(root() / "locked.jpg" / "inside");  // a non-empty folder where the file should be
  purge({*Uuid::parse(id), Uuid::new_v4()});
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 0);
  EXPECT_TRUE(std::filesystem::exists(root() / "locked.jpg"));
  const auto lines = warning_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("[purge] failed to remove " + (root() / "locked.jpg").string() + ": "));
}

// Rows purged while the file stays would bring the photo back as new at the next look at the
// folders, on every computer: the user's decision is kept by refusing, with nothing changed.
TEST_F(AssetPurge, APurgeWhoseOriginalCannotBeDeletedIsRefusedAndChangesNothing) {
  const std::string id = add_asset(hash_of(1), "2024/a.jpg");
  write_file(root() / "2024" / "a.jpg");
  const std::vector<Uuid> ids{*Uuid::parse(id)};
  const auto refused = [&](const std::string& cause) {
    auto purged = assets_purge(library(), ids);
    ASSERT_FALSE(purged);
    EXPECT_EQ(purged.error().message(), "io error at " + (root() / "2024" / "a.jpg").string() +
                                            ": the file cannot be deleted from the library folder (" + cause +
                                            "), so nothing was deleted");
    EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 1);
    EXPECT_TRUE(std::filesystem::exists(root() / "2024" / "a.jpg"));
    EXPECT_THAT(outbox(), ElementsAre());
  };
  std::filesystem::permissions(root() / "2024", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  {
    const testing::WithoutReadOverride as_a_user;
    refused("Permission denied");
  }
  std::filesystem::permissions(root() / "2024", std::filesystem::perms::owner_all);
  {
    testing::ReadOnlyMount read_only(root());
    ASSERT_TRUE(read_only.mounted()) << "the library folder could not be mounted read-only";
    refused("Read-only file system");
  }
  purge(ids);
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 0);
  EXPECT_FALSE(std::filesystem::exists(root() / "2024" / "a.jpg"));
}

// Another computer replaced a folder on the original's way by a link to a folder outside, which
// holds a file of the same name: it stays, the rows go, and the refusal is logged.
TEST_F(AssetPurge, NothingIsRemovedThroughAFolderReplacedByALink) {
  struct Case {
    const char* linked;  // below the root
    const char* stored;
  };
  for (const Case& c : {Case{"2024", "2024/sunset.jpg"}, Case{"2023/06", "2023/06/sunset.jpg"},
                        Case{"2025", "2025/06/sunset.jpg"}}) {
    SCOPED_TRACE(c.stored);
    const std::filesystem::path outside = dir_ / "outside" / c.linked;
    const std::filesystem::path bait = outside / std::filesystem::path(c.stored).lexically_relative(c.linked);
    write_file(bait);
    std::filesystem::create_directories((root() / c.linked).parent_path());
    std::filesystem::create_symlink(outside, root() / c.linked);
    {
      std::lock_guard lock(warnings().mutex);
      warnings().lines.clear();
    }
    purge({*Uuid::parse(add_asset(hash_of(1), c.stored))});
    EXPECT_TRUE(std::filesystem::exists(bait));
    EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 0);
    const auto lines = warning_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("[purge] failed to remove " + (root() / c.stored).string() + ": "));
    EXPECT_THAT(lines[0], HasSubstr("is a symbolic link, which is not followed"));
  }
}

TEST_F(AssetPurge, NothingIsTouchedWhenTheFolderDoesNotAnswer) {
  const std::string id = add_asset(hash_of(1), "a.jpg");
  write_file(root() / "a.jpg");
  std::filesystem::remove(dot_dir(root()) / "library.json");
  auto purged = block_on(assets_purge_when_reachable(library_, {*Uuid::parse(id)}));
  ASSERT_TRUE(purged);
  ASSERT_FALSE(*purged);
  EXPECT_EQ(purged->error().message(), "the library folder " + root().string() + " isn't reachable");
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 1);
  EXPECT_TRUE(std::filesystem::exists(root() / "a.jpg"));
}

TEST_F(AssetPurge, AFailureInsideTheTransactionRemovesNoFileAndNoRow) {
  const std::string id = add_asset(hash_of(1), "a.jpg");
  write_file(root() / "a.jpg");
  exec("CREATE TRIGGER refuse BEFORE DELETE ON assets BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto purged = assets_purge(library(), std::vector<Uuid>{*Uuid::parse(id)});
  ASSERT_FALSE(purged);
  EXPECT_THAT(purged.error().message(), HasSubstr("refused"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 1);
  EXPECT_TRUE(std::filesystem::exists(root() / "a.jpg"));
  EXPECT_THAT(outbox(), ElementsAre());
}

}  // namespace
}  // namespace quillory
