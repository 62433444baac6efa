// Opening a database file that another computer wrote: through a URI that keeps every byte of
// the path, read-only, leaving nothing beside the file, with its schema untrusted.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "core/db/connection.h"
#include "tests/core/library/catalog_test_db.h"
#include "tests/support/temp_dir.h"

namespace quillory::db {
namespace {

using quillory::testing::column_texts;
using quillory::testing::exec_ok;
using quillory::testing::TempDir;

// Left as they are, ? would start the query, # the fragment and % an escape, so SQLite would open
// another path. An absolute path follows an empty authority: /a gives three slashes, and //host
// gives four, which keeps host in the path. An empty query adds no question mark.
TEST(SqliteFileUri, EncodesEveryByteThatCouldEndOrEscapeThePath) {
  const struct {
    std::filesystem::path path;
    std::string_view query;
    std::string uri;
  } cases[] = {
      {"/a b/c?d#e%f&g.db", "mode=ro", "file:///a%20b/c%3Fd%23e%25f%26g.db?mode=ro"},
      {"//host/share/x.db", "", "file:////host/share/x.db"},
      {"rel/x:y.db", "", "file:rel/x%3Ay.db"},
      {"/caf\xc3\xa9/\xff.db", "", "file:///caf%C3%A9/%FF.db"},
  };
  for (const auto& c : cases) EXPECT_EQ(sqlite_file_uri(c.path, c.query), c.uri) << c.path;
}

// The result does not matter, only whether a view stored in the file can reach the function.
void side_effect(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_int(context, 1); }

TEST(UntrustedOpen, ReadsAFileUnderAnAwkwardNameAndNeitherWritesNorTrustsIt) {
  TempDir dir;
  // Taken as a plain URI, this name would end at the question mark, and %41 would turn into the
  // letter A.
  const auto folder = dir.path() / "snap?shots #1 %41";
  std::filesystem::create_directories(folder);
  const auto file = folder / "x.sqlite";
  {
    auto writer = Connection::open(testing::db_settings_for(file)).value();
    // The journal mode is stored in the file. In WAL mode a reader could need extra files beside
    // it, which the directory listing below would show.
    exec_ok(writer, "PRAGMA journal_mode = DELETE");
    // SQLite looks up the functions of a view when it is used, so the view can be created before
    // side_effect is registered.
    exec_ok(writer, "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('kept');"
                    "CREATE VIEW v AS SELECT side_effect() AS x");
  }
  auto reader = Connection::open_untrusted(file);
  ASSERT_TRUE(reader) << reader.error().text();
  EXPECT_EQ(column_texts(*reader, "SELECT v FROM t"), std::vector<std::string>{"kept"});
  EXPECT_FALSE(reader->execute("INSERT INTO t VALUES ('changed')"));
  // A function that is not marked harmless cannot be reached through the file's own schema.
  ASSERT_EQ(sqlite3_create_function_v2(reader->handle(), "side_effect", 0, SQLITE_UTF8, nullptr, side_effect,
                                       nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The function was registered without SQLITE_INNOCUOUS, so SQLite refuses it when the call comes
  // from the schema.
  auto through_view = reader->execute("SELECT x FROM v");
  ASSERT_FALSE(through_view);
  EXPECT_NE(through_view.error().text().find("unsafe use"), std::string::npos) << through_view.error().text();
  // Closed first, so that the listing shows what remains afterwards.
  reader->close();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"x.sqlite"});
}

TEST(UntrustedOpen, AMissingFileOrOneThatIsNoDatabaseFails) {
  TempDir dir;
  EXPECT_FALSE(Connection::open_untrusted(dir.path() / "absent.sqlite"));
  std::ofstream(dir.path() / "notes.sqlite") << std::string(4096, 'x');
  auto notes = Connection::open_untrusted(dir.path() / "notes.sqlite");
  // SQLite reads the header only when a statement first needs it, so opening succeeds and the
  // query below fails.
  ASSERT_TRUE(notes);
  EXPECT_FALSE(notes->execute("SELECT count(*) FROM sqlite_master"));
  // The failed open did not create the file, as a read-write open with creation would have.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "absent.sqlite"));
}

}  // namespace
}  // namespace quillory::db
