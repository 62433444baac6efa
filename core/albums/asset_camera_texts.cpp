/*
 * Derives camera and lens texts from EXIF JSON and keeps them in the asset row. They are stored
 * either together with a newly written EXIF row or by a backfill that walks the unread assets in
 * id order, one transaction per batch. Both paths end in the same UPDATE, which also marks the
 * asset as read. The same extraction is registered as SQL functions, so a rule that reads the JSON
 * itself gets the text that would have been stored.
 */
#include "core/albums/asset_camera_texts.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json_io.h"
#include "core/db/connection.h"
#include "core/db/transaction.h"
#include "core/library/library_sql.h"

namespace quillory {
namespace {

// Bounds both the rows held in memory and the length of one write transaction.
constexpr std::int64_t kBackfillBatch = 1000;

// Texts and flag change in one statement, so a row is never marked read with old texts. NULL texts
// count as read too.
constexpr std::string_view kStore = "UPDATE assets SET make_model = ?1, lens = ?2, camera_read = 1 WHERE id = ?3";

struct UnreadAsset {
  std::string id;
  std::optional<std::string> json;  // none without an EXIF row
};

// The next batch of unread assets after `after`, in id order, so that each is visited once.
Result<std::vector<UnreadAsset>, LibraryError> unread_after(db::Connection& connection, const std::string& after) {
  // The LEFT JOIN keeps assets that have no EXIF row; an inner join would leave them unread for
  // good. Continuing from the last id instead of an OFFSET matters because stored rows drop out of
  // the filter, and an offset would then skip rows still unread.
  auto statement = library_sql::prepare_bound(connection,
                                              "SELECT a.id, e.json FROM assets a LEFT JOIN exif e ON e.asset_id = a.id "
                                              "WHERE a.camera_read <> 1 AND a.id > ?1 ORDER BY a.id LIMIT ?2",
                                              {std::string_view(after), kBackfillBatch});
  if (!statement) return make_unexpected(statement.error());
  std::vector<UnreadAsset> rows;
  for (;;) {
    auto more = library_sql::step(*statement);
    if (!more) return make_unexpected(more.error());
    if (!*more) return rows;
    rows.push_back(UnreadAsset{statement->column_text(0), statement->column_optional_text(1)});
  }
}

// Runs the prepared kStore for one asset. The parameters are views into id and camera, so both
// must outlive the step.
Status<LibraryError> store(db::Statement& statement, const std::string& id, const ExifCamera& camera) {
  auto text_or_null = [](const std::optional<std::string>& text) -> library_sql::SqlParam {
    if (!text) return std::monostate{};
    return std::string_view(*text);
  };
  // The statement is reused from row to row, and SQLite refuses new bindings on a stepped
  // statement until it is reset.
  statement.reset();
  const library_sql::SqlParam params[] = {text_or_null(camera.make_model), text_or_null(camera.lens),
                                          std::string_view(id)};
  if (auto bound = library_sql::bind(statement, params); !bound) return bound;
  auto done = library_sql::step(statement);
  if (!done) return make_unexpected(done.error());
  return {};
}

}  // namespace

// The EXIF row goes first, because changing it makes the asset unread again; texts stored before
// it would lose their flag. No transaction is opened here, so the two writes are atomic only
// inside one that the caller holds.
Status<LibraryError> exif_row_write(db::Connection& connection, std::string_view asset_id, std::string_view json) {
  if (auto done = library_sql::run(connection,
                                   "INSERT INTO exif (asset_id, json) VALUES (?1, ?2) "
                                   "ON CONFLICT (asset_id) DO UPDATE SET json = excluded.json",
                                   {asset_id, json});
      !done) {
    return done;
  }
  auto statement = library_sql::prepare(connection, kStore);
  if (!statement) return make_unexpected(statement.error());
  return store(*statement, std::string(asset_id), exif_camera_read(json));
}

Result<CameraBatch, LibraryError> asset_camera_backfill_batch(db::Connection& connection, const std::string& after) {
  auto statement = library_sql::prepare(connection, kStore);
  if (!statement) return make_unexpected(statement.error());
  // The batch is read inside its write transaction, so no EXIF row changes between the reading
  // and the storing.
  auto transaction = library_sql::check(db::Transaction::begin(connection));
  if (!transaction) return make_unexpected(transaction.error());
  auto rows = unread_after(connection, after);
  if (!rows) return make_unexpected(rows.error());
  // A count of 0 is the signal that ends the caller's loop; nothing was written, so there is
  // nothing to commit.
  if (rows->empty()) return CameraBatch{};
  for (const UnreadAsset& row : *rows) {
    // An asset without an EXIF row gets two NULL texts and is still marked read, otherwise each
    // later backfill would pick it up again.
    const ExifCamera camera = row.json ? exif_camera_read(*row.json) : ExifCamera{};
    if (auto stored = store(*statement, row.id, camera); !stored) return make_unexpected(stored.error());
  }
  // Returns before this point leave the batch uncommitted, so progress is reported only for stored
  // rows.
  if (auto committed = library_sql::check(transaction->commit()); !committed) return make_unexpected(committed.error());
  return CameraBatch{rows->size(), rows->back().id};
}

// With 2500 unread assets the batches fill 1000, 1000 and 500, and a fourth, empty one ends the
// loop. Each batch commits separately, so a later failure keeps the earlier ones and a new run
// takes up what is left. An asset made unread behind the current id waits for the next run.
Result<std::size_t, LibraryError> asset_camera_backfill(db::Connection& connection) {
  std::size_t filled = 0;
  std::string after;
  for (;;) {
    auto batch = asset_camera_backfill_batch(connection, after);
    if (!batch) return make_unexpected(batch.error());
    if (batch->filled == 0) return filled;
    filled += batch->filled;
    after = std::move(batch->last_id);
  }
}

namespace {

std::optional<Json> exif_object(std::string_view text) {
  // With exceptions off, malformed text gives a discarded value, which is not an object and so
  // ends as none below.
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

// A top-level text value without surrounding blanks and one pair of enclosing quotes; none when
// absent, not a string or empty.
std::optional<std::string> exif_text(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  std::string text = it->get<std::string>();
  // NUL is added because isspace does not count it. The cast is needed since isspace is undefined
  // for negative char values.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '\0'; };
  const auto trim = [&] {
    while (!text.empty() && blank(text.back())) text.pop_back();
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
  };
  trim();
  // The size check keeps a lone quote from being taken as a pair. Blanks inside the quotes are
  // exposed only now, hence the second trim: "  Zoom 50 " in quotes becomes Zoom 50.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  trim();
  if (text.empty()) return std::nullopt;
  return text;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  // Must come first: std::equal reads as many characters from text as prefix has.
  if (prefix.size() > text.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

Status<LibraryError> register_one(db::Connection& connection, const char* name, db::TextFunction function) {
  if (auto registered = db::register_text_function(connection, name, function); !registered) {
    return make_unexpected(LibraryError(registered.error()));
  }
  return {};
}

// Make "Acme" and model "X1" give "Acme X1"; make "ACME" and model "Acme X1" give "Acme X1", as
// the comparison ignores case. With only one of the two present, that one is the answer.
std::optional<std::string> make_model_of(const Json& exif) {
  std::optional<std::string> make = exif_text(exif, "Primary.Make");
  std::optional<std::string> model = exif_text(exif, "Primary.Model");
  if (!model) return make;
  if (!make || starts_with_ignoring_case(*model, *make)) return model;
  return *make + " " + *model;
}

}  // namespace

std::optional<std::string> exif_make_model_text(std::string_view exif_json) {
  const std::optional<Json> exif = exif_object(exif_json);
  if (!exif) return std::nullopt;
  return make_model_of(*exif);
}

std::optional<std::string> exif_lens_text(std::string_view exif_json) {
  const std::optional<Json> exif = exif_object(exif_json);
  if (!exif) return std::nullopt;
  return exif_text(*exif, "Primary.LensModel");
}

ExifCamera exif_camera_read(std::string_view exif_json) {
  const std::optional<Json> exif = exif_object(exif_json);
  if (!exif) return {};
  return ExifCamera{make_model_of(*exif), exif_text(*exif, "Primary.LensModel")};
}

// Stops at the first failure; if only the second registration fails, the first function stays
// registered.
Status<LibraryError> exif_sql_functions_register(db::Connection& connection) {
  if (auto done = register_one(connection, "exif_make_model", exif_make_model_text); !done) return done;
  return register_one(connection, "exif_lens", exif_lens_text);
}

}  // namespace quillory
