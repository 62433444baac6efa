/*
 * Opens a library under a temporary folder before each test, on a fake clock, and drops it again
 * afterwards. Tests prepare state with the builders, which insert rows by plain SQL without
 * passing through the program's own import or edit code, and look at the outcome with the small
 * query helpers. Each helper call takes a pooled connection for itself and gives it back on
 * return.
 */
#pragma once
// An opened library on temporary folders, with a clock the test sets, and small builders for
// the catalogue rows and library files that housekeeping and purges look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/content_hash.h"
#include "core/compute/task.h"
#include "core/library/library_open.h"
#include "core/library/library_paths.h"
#include "tests/core/library/open_fixture.h"
#include "tests/support/filled_hash.h"

namespace quillory::testing {

// Creates missing parent folders and replaces a file that is already there. The stream is a
// temporary, so the file is closed before the function returns and can be read at once.
inline void write_file(const std::filesystem::path& path, std::string_view bytes = "x") {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class OpenLibraryTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t kStart = 1'800'000'000'000;

  void SetUp() override {
    // The clock is put into the context before the library opens, so the opening stages already
    // run on the test's time, and the root folder is made before it is opened.
    context_ = make_context(dir_ / "local");
    context_.clock = clock_;
    make_library_root(root());
    auto opened = open_library_stages(root(), context_);
    ASSERT_TRUE(opened) << opened.error().message();
    library_ = *opened;
  }
  // Lets go of the library while its folder still exists.
  void TearDown() override { library_.reset(); }

  std::filesystem::path root() const { return dir_ / "library"; }
  Library& library() { return *library_; }

  db::PooledConnection connection() {
    auto taken = library_->pool.acquire();
    EXPECT_TRUE(taken);
    return std::move(*taken);
  }
  void exec(std::string_view sql) {
    auto c = connection();
    exec_ok(*c, sql);
  }
  std::int64_t count(std::string_view sql) {
    auto c = connection();
    return query_int(*c, sql);
  }
  std::vector<std::string> texts(std::string_view sql) {
    auto c = connection();
    return column_texts(*c, sql);
  }

  // An asset with the given hash; `deleted_at` puts it in the trash.
  std::string add_asset(const ContentHash& hash, std::string_view original_path,
                        std::optional<std::int64_t> deleted_at = std::nullopt,
                        std::string_view face_scan_status = "scanned") {
    // The hash is written as a hex blob literal, so the column holds its bytes and not their text.
    // The path goes into the SQL as it stands, so a single quote in it must come doubled.
    const std::string id = Uuid::new_v4().to_string();
    exec("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, deleted_at, "
         "face_scan_status) VALUES ('" +
         id + "', 'photo', '" + std::string(original_path) + "', x'" + hash.to_hex() + "', 'a.jpg', 1, " +
         sql_value(deleted_at) + ", '" + std::string(face_scan_status) + "')");
    return id;
  }
  // The JSON is placed between single quotes, so the same rule about quotes applies.
  void add_edit(const std::string& asset_id, std::string_view stack_json) {
    exec("INSERT INTO edits (asset_id, version, stack_json, updated_at) VALUES ('" + asset_id + "', 1, '" +
         std::string(stack_json) + "', 1)");
  }
  void add_face(const std::string& asset_id, const Uuid& face) {
    exec("INSERT INTO faces (id, asset_id) VALUES ('" + face.to_string() + "', '" + asset_id + "')");
  }

  // Members are destroyed in reverse order, so the folder, declared first, outlives the context
  // and the library.
  TempDir dir_;
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>(kStart);
  DeviceContext context_;
  LibraryHandle library_;
};

}  // namespace quillory::testing
