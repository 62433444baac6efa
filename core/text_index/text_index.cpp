#include "core/text_index/text_index.h"

#include "core/library/library_sql.h"

namespace quillory {
namespace {

using library_sql::SqlParam;

// Runs `work` inside a savepoint: released when it succeeds, rolled back to when it fails.
template <class Work>
auto in_savepoint(db::Connection& connection, Work work) -> decltype(work()) {
  if (auto begun = library_sql::check(connection.execute("SAVEPOINT fts_write")); !begun) {
    return make_unexpected(begun.error());
  }
  auto done = work();
  if (!done) {
    (void)connection.execute("ROLLBACK TO fts_write; RELEASE fts_write");
    return done;
  }
  if (auto released = library_sql::check(connection.execute("RELEASE fts_write")); !released) {
    (void)connection.execute("ROLLBACK TO fts_write; RELEASE fts_write");
    return make_unexpected(released.error());
  }
  return done;
}

// The six texts in column order, as views of `t` (which must outlive the statement's binding);
// an absent place is stored and indexed as ''.
void append_texts(const FtsTexts& t, std::vector<SqlParam>& params) {
  params.emplace_back(std::string_view(t.filename));
  params.emplace_back(t.place ? std::string_view(*t.place) : std::string_view());
  params.emplace_back(std::string_view(t.exif_text));
  params.emplace_back(std::string_view(t.person_names));
  params.emplace_back(std::string_view(t.ocr_text));
  params.emplace_back(std::string_view(t.tag_text));
}

Status<LibraryError> run(db::Connection& connection, std::string_view sql, const std::vector<SqlParam>& params) {
  auto statement = library_sql::prepare(connection, sql);
  if (!statement) return make_unexpected(statement.error());
  if (auto bound = library_sql::bind(*statement, params); !bound) return bound;
  return library_sql::check(statement->run());
}

Status<LibraryError> index_texts(db::Connection& connection, std::int64_t rowid, const FtsTexts& texts) {
  std::vector<SqlParam> params{rowid};
  append_texts(texts, params);
  return run(connection,
             "INSERT INTO assets_fts (rowid, filename, place, exif_text, person_names, ocr_text, tag_text) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             params);
}

Result<std::int64_t, LibraryError> next_rowid(db::Connection& connection) {
  auto statement = library_sql::prepare(connection, "SELECT COALESCE(MAX(fts_rowid), 0) + 1 FROM assets_fts_map");
  if (!statement) return make_unexpected(statement.error());
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(row.error());
  return statement->column_int64(0);
}

constexpr std::string_view kMapUpdate =
    "UPDATE assets_fts_map SET filename = ?2, place = ?3, exif_text = ?4, person_names = ?5, ocr_text = ?6, "
    "tag_text = ?7 WHERE asset_id = ?1";
constexpr std::string_view kMapInsert =
    "INSERT INTO assets_fts_map (asset_id, fts_rowid, filename, place, exif_text, person_names, ocr_text, tag_text) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";

Status<LibraryError> fts_row_subtract(db::Connection& connection, const FtsRow& row);

Status<LibraryError> upsert(db::Connection& connection, const Uuid& asset_id, const FtsTexts& texts) {
  const std::string id = asset_id.to_string();
  auto loaded = fts_row_load(connection, asset_id);
  if (!loaded) return make_unexpected(loaded.error());
  std::int64_t rowid = 0;
  std::vector<SqlParam> params{std::string_view(id)};
  if (*loaded) {
    // The old words go first: a contentless entry forgets only what is replayed exactly.
    if (auto subtracted = fts_row_subtract(connection, **loaded); !subtracted) return subtracted;
    rowid = (*loaded)->fts_rowid;
  } else {
    auto next = next_rowid(connection);
    if (!next) return make_unexpected(next.error());
    rowid = *next;
    params.emplace_back(rowid);
  }
  append_texts(texts, params);
  if (auto mapped = run(connection, *loaded ? kMapUpdate : kMapInsert, params); !mapped) return mapped;
  return index_texts(connection, rowid, texts);
}

Result<bool, LibraryError> update(db::Connection& connection, const Uuid& asset_id, const FtsChange& change) {
  auto loaded = fts_row_load(connection, asset_id);
  if (!loaded) return make_unexpected(loaded.error());
  if (!*loaded) return false;
  FtsTexts texts = (*loaded)->texts;
  change(texts);
  if (auto written = upsert(connection, asset_id, texts); !written) return make_unexpected(written.error());
  return true;
}

void set_column(FtsTexts& texts, FtsTextColumn column, const std::string& text) {
  (column == FtsTextColumn::OcrText ? texts.ocr_text : texts.tag_text) = text;
}

}  // namespace

Result<std::optional<FtsRow>, LibraryError> fts_row_load(db::Connection& connection, const Uuid& asset_id) {
  auto statement = library_sql::prepare(
      connection,
      "SELECT fts_rowid, filename, place, exif_text, person_names, ocr_text, tag_text FROM assets_fts_map "
      "WHERE asset_id = ?1");
  if (!statement) return make_unexpected(statement.error());
  const std::string id = asset_id.to_string();
  if (auto bound = library_sql::check(statement->bind_text(1, id)); !bound) return make_unexpected(bound.error());
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<FtsRow>();
  FtsRow loaded;
  loaded.fts_rowid = statement->column_int64(0);
  loaded.texts = FtsTexts{statement->column_text(1), statement->column_text(2), statement->column_text(3),
                          statement->column_text(4), statement->column_text(5), statement->column_text(6)};
  return std::optional<FtsRow>(std::move(loaded));
}

namespace {

// Removes the row's tokens from the index; the map stays.
Status<LibraryError> fts_row_subtract(db::Connection& connection, const FtsRow& row) {
  std::vector<SqlParam> params{row.fts_rowid};
  append_texts(row.texts, params);
  return run(connection,
             "INSERT INTO assets_fts (assets_fts, rowid, filename, place, exif_text, person_names, ocr_text, "
             "tag_text) VALUES ('delete', ?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             params);
}

}  // namespace

Status<LibraryError> fts_row_upsert(db::Connection& connection, const Uuid& asset_id, const FtsTexts& texts) {
  return in_savepoint(connection, [&] { return upsert(connection, asset_id, texts); });
}

Result<bool, LibraryError> fts_row_update(db::Connection& connection, const Uuid& asset_id, const FtsChange& change) {
  return in_savepoint(connection, [&] { return update(connection, asset_id, change); });
}

namespace {

Status<LibraryError> fts_set_text_column(db::Connection& connection, const Uuid& asset_id, FtsTextColumn column,
                                         const std::string& text) {
  return in_savepoint(connection, [&]() -> Status<LibraryError> {
    auto updated = update(connection, asset_id, [&](FtsTexts& texts) { set_column(texts, column, text); });
    if (!updated) return make_unexpected(updated.error());
    if (*updated) return {};
    auto statement = library_sql::prepare(connection, "SELECT filename, place FROM assets WHERE id = ?1");
    if (!statement) return make_unexpected(statement.error());
    const std::string id = asset_id.to_string();
    if (auto bound = library_sql::check(statement->bind_text(1, id)); !bound) return bound;
    auto row = library_sql::step(*statement);
    if (!row) return make_unexpected(row.error());
    if (!*row) return {};
    FtsTexts texts;
    texts.filename = statement->column_text(0);
    texts.place = statement->column_text(1);
    set_column(texts, column, text);
    return upsert(connection, asset_id, texts);
  });
}

}  // namespace

Status<LibraryError> fts_set_ocr_text(db::Connection& connection, const Uuid& asset_id, const std::string& text) {
  return fts_set_text_column(connection, asset_id, FtsTextColumn::OcrText, text);
}

Status<LibraryError> fts_set_tag_text(db::Connection& connection, const Uuid& asset_id, const std::string& text) {
  return fts_set_text_column(connection, asset_id, FtsTextColumn::TagText, text);
}

Status<LibraryError> fts_row_remove(db::Connection& connection, const Uuid& asset_id) {
  return in_savepoint(connection, [&]() -> Status<LibraryError> {
    auto loaded = fts_row_load(connection, asset_id);
    if (!loaded) return make_unexpected(loaded.error());
    if (!*loaded) return {};
    if (auto subtracted = fts_row_subtract(connection, **loaded); !subtracted) return subtracted;
    const std::string id = asset_id.to_string();
    return library_sql::run(connection, "DELETE FROM assets_fts_map WHERE asset_id = ?1", {std::string_view(id)});
  });
}

}  // namespace quillory
