#pragma once
// Computers that share one library folder, each with its own catalogue, for the tests of the
// exchange of derived results: assets inserted by content hash, queries answered as text.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/content_hash.h"
#include "core/base/uuid.h"
#include "core/library/library.h"
#include "core/library/library_open.h"
#include "tests/core/library/catalog_test_db.h"
#include "tests/core/library/open_fixture.h"
#include "tests/support/filled_hash.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {

class DerivedTest : public ::testing::Test {
 protected:
  DerivedTest() { make_library_root(root_); }

  // Another computer (its own local data folder and catalogue) opens the shared folder.
  LibraryHandle open_computer(const std::string& name) {
    auto context = device_context_new(tmp_ / ("local-" + name), name);
    EXPECT_TRUE(context) << (context ? "" : context.error().message());
    auto library = open_library_stages(root_, *context);
    EXPECT_TRUE(library) << (library ? "" : library.error().message());
    return std::move(*library);
  }

  static void exec(const Library& library, std::string_view sql) {
    auto connection = library.pool.acquire();
    ASSERT_TRUE(connection);
    exec_ok(**connection, sql);
  }
  // The first column of every row, NULL as "NULL", joined with ",".
  static std::string texts(const Library& library, std::string_view sql) {
    auto connection = library.pool.acquire();
    EXPECT_TRUE(connection);
    std::string out;
    for (const auto& text : column_texts(**connection, sql)) out += (out.empty() ? "" : ",") + text;
    return out;
  }
  static std::int64_t count(const Library& library, std::string_view sql) {
    auto connection = library.pool.acquire();
    EXPECT_TRUE(connection);
    return query_int(**connection, sql);
  }

  // A photo with this content; its id is new on every computer.
  static Uuid insert_asset(const Library& library, const ContentHash& hash) {
    const Uuid id = Uuid::new_v4();
    exec(library, "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, size_bytes) "
                  "VALUES ('" + id.to_string() + "', 'photo', 'p/" + hash.to_hex() + ".jpg', x'" + hash.to_hex() +
                      "', '" + hash.to_hex() + ".jpg', 1, 0)");
    return id;
  }
  static std::string status_of(const Library& library, const Uuid& asset, std::string_view column) {
    return texts(library, "SELECT " + std::string(column) + " FROM assets WHERE id = '" + asset.to_string() + "'");
  }

  TempDir tmp_;
  std::filesystem::path root_ = tmp_ / "library";
};

}  // namespace quillory::testing
