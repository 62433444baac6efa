#include "core/albums/asset_camera_texts.h"

#include <optional>
#include <string>
#include <vector>

#include "core/albums/exif_sql_functions.h"
#include "core/db/transaction.h"
#include "core/library/library_sql.h"

namespace quillory {
namespace {

constexpr std::int64_t kBackfillBatch = 1000;

constexpr std::string_view kStore = "UPDATE assets SET make_model = ?1, lens = ?2, camera_read = 1 WHERE id = ?3";

struct UnreadAsset {
  std::string id;
  std::optional<std::string> json;  // none without an EXIF row
};

// The next batch of unread assets after `after`, in id order, so that each is visited once.
Result<std::vector<UnreadAsset>, LibraryError> unread_after(db::Connection& connection, const std::string& after) {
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

Status<LibraryError> store(db::Statement& statement, const std::string& id, const ExifCamera& camera) {
  auto text_or_null = [](const std::optional<std::string>& text) -> library_sql::SqlParam {
    if (!text) return std::monostate{};
    return std::string_view(*text);
  };
  statement.reset();
  const library_sql::SqlParam params[] = {text_or_null(camera.make_model), text_or_null(camera.lens),
                                          std::string_view(id)};
  if (auto bound = library_sql::bind(statement, params); !bound) return bound;
  auto done = library_sql::step(statement);
  if (!done) return make_unexpected(done.error());
  return {};
}

}  // namespace

Status<LibraryError> exif_row_insert(db::Connection& connection, std::string_view asset_id, std::string_view json) {
  if (auto done = library_sql::run(connection, "INSERT INTO exif (asset_id, json) VALUES (?1, ?2)", {asset_id, json});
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
  auto transaction = db::Transaction::begin(connection);
  if (!transaction) return make_unexpected(LibraryError(transaction.error()));
  auto rows = unread_after(connection, after);
  if (!rows) return make_unexpected(rows.error());
  if (rows->empty()) return CameraBatch{};
  for (const UnreadAsset& row : *rows) {
    const ExifCamera camera = row.json ? exif_camera_read(*row.json) : ExifCamera{};
    if (auto stored = store(*statement, row.id, camera); !stored) return make_unexpected(stored.error());
  }
  if (auto committed = transaction->commit(); !committed) return make_unexpected(LibraryError(committed.error()));
  return CameraBatch{rows->size(), rows->back().id};
}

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

}  // namespace quillory
