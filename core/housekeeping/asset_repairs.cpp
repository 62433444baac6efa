#include "core/housekeeping/asset_repairs.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/albums/asset_camera_texts.h"
#include "core/base/io_error.h"
#include "core/base/path_text.h"
#include "core/compute/task.h"
#include "core/db/transaction.h"
#include "core/decode/image_header_size.h"
#include "core/library/library_error.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/observability/log.h"
#include "core/places/place_finder.h"
#include "core/text_index/text_index.h"

namespace quillory {
namespace {

constexpr std::size_t kSizeBatchRows = 500;
constexpr std::int64_t kPlaceBatchRows = 500;

struct SizeRow {
  std::string id;
  std::string original_path;
  std::optional<std::int64_t> orientation;
};

struct SizeFix {
  std::string id;
  PictureSize size;
};

// The size of the upright picture: a quarter turn (orientations 5 to 8) swaps the edges.
std::optional<SizeFix> upright_size(const std::filesystem::path& root, const SizeRow& row) {
  // Rows may come from another computer's snapshot: a path leaving the root is not read.
  auto file = library_path_resolve_checked(root, row.original_path);
  if (!file) return std::nullopt;
  auto size = image_header_size(root, *file);
  if (!size) return std::nullopt;
  const std::int64_t orientation = row.orientation.value_or(1);
  if (orientation >= 5 && orientation <= 8) std::swap(size->width, size->height);
  return SizeFix{row.id, *size};
}

Result<std::vector<SizeRow>, LibraryError> rows_without_size(const db::Pool& pool) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto query = library_sql::prepare(**connection,
      "SELECT id, original_path, orientation FROM assets INDEXED BY idx_assets_size_unknown\n"
      "WHERE width IS NULL OR height IS NULL");
  if (!query) return make_unexpected(query.error());
  std::vector<SizeRow> rows;
  for (;;) {
    auto row = library_sql::step(*query);
    if (!row) return make_unexpected(row.error());
    if (!*row) return rows;
    rows.push_back(SizeRow{query->column_text(0), query->column_text(1), query->column_optional_int64(2)});
  }
}

// Each batch is one transaction: a catalogue of many thousand pictures is not written one
// implicit transaction (and one sync of the log) per row, nor held locked for the whole run.
Status<LibraryError> store_sizes(const db::Pool& pool, std::span<const SizeFix> fixes) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto update = library_sql::prepare(**connection, "UPDATE assets SET width = ?1, height = ?2 WHERE id = ?3");
  if (!update) return make_unexpected(update.error());
  for (std::size_t start = 0; start < fixes.size(); start += kSizeBatchRows) {
    auto transaction = library_sql::check(db::Transaction::begin(**connection));
    if (!transaction) return make_unexpected(transaction.error());
    for (const SizeFix& fix : fixes.subspan(start, std::min(kSizeBatchRows, fixes.size() - start))) {
      update->reset();
      auto done = update->bind_int64(1, fix.size.width);
      if (done) done = update->bind_int64(2, fix.size.height);
      if (done) done = update->bind_text(3, fix.id);
      if (done) done = update->run();
      if (!done) return make_unexpected(LibraryError(done.error()));
    }
    if (auto committed = transaction->commit(); !committed) {
      return make_unexpected(LibraryError(committed.error()));
    }
  }
  return {};
}

// Blocking: the query, the file headers and the writes.
Status<LibraryError> backfill(const db::Pool& pool, const std::filesystem::path& root) {
  auto rows = rows_without_size(pool);
  if (!rows) return make_unexpected(rows.error());
  std::vector<SizeFix> fixes;
  for (const SizeRow& row : *rows) {
    if (auto fix = upright_size(root, row)) fixes.push_back(std::move(*fix));
  }
  return store_sizes(pool, fixes);
}

struct LocatedRow {
  std::string id;
  double latitude = 0;
  double longitude = 0;
};

Result<std::vector<LocatedRow>, LibraryError> rows_without_place(db::Connection& connection, const std::string& after) {
  auto query = library_sql::prepare(connection,
      "SELECT id, latitude, longitude FROM assets INDEXED BY idx_assets_place_unread\n"
      "WHERE place IS NULL AND latitude IS NOT NULL AND longitude IS NOT NULL AND id > ?1 ORDER BY id LIMIT ?2");
  if (!query) return make_unexpected(query.error());
  if (auto bound = library_sql::check(query->bind_text(1, after)); !bound) return make_unexpected(bound.error());
  if (auto bound = library_sql::check(query->bind_int64(2, kPlaceBatchRows)); !bound) return make_unexpected(bound.error());
  std::vector<LocatedRow> rows;
  for (;;) {
    auto row = library_sql::step(*query);
    if (!row) return make_unexpected(row.error());
    if (!*row) return rows;
    rows.push_back(LocatedRow{query->column_text(0), query->column_double(1), query->column_double(2)});
  }
}

Status<LibraryError> store_place(db::Connection& connection, const LocatedRow& row, const Uuid& id, const Place& place) {
  if (auto stored = library_sql::run(connection, "UPDATE assets SET place = ?2 WHERE id = ?1 AND place IS NULL",
                                     {std::string_view(row.id), std::string_view(place.name)});
      !stored) {
    return stored;
  }
  auto indexed = fts_row_update(connection, id, [&](FtsTexts& texts) { texts.place = place.search_text; });
  if (!indexed) return make_unexpected(indexed.error());
  return {};
}

// A batch of a repair that goes through the assets in id order: how many it looked at (0 at the
// end) and the last one's id.
struct RepairBatch {
  std::size_t looked_at = 0;
  std::string last_id;
};

Result<RepairBatch, LibraryError> place_backfill_batch(db::Connection& connection, const std::string& after) {
  auto transaction = library_sql::check(db::Transaction::begin(connection));
  if (!transaction) return make_unexpected(transaction.error());
  auto rows = rows_without_place(connection, after);
  if (!rows) return make_unexpected(rows.error());
  for (const LocatedRow& row : *rows) {
    const auto place = builtin_place_finder().place_at(row.latitude, row.longitude);
    // A row whose id is no UUID has no full-text entry to keep in step: it gets no place.
    const auto id = Uuid::parse(row.id);
    if (!place || !id) continue;
    if (auto stored = store_place(connection, row, *id, *place); !stored) return make_unexpected(stored.error());
  }
  if (auto committed = library_sql::check(transaction->commit()); !committed) return make_unexpected(committed.error());
  return RepairBatch{rows->size(), rows->empty() ? after : rows->back().id};
}

Result<RepairBatch, LibraryError> camera_text_batch(db::Connection& connection, const std::string& after) {
  auto batch = asset_camera_backfill_batch(connection, after);
  if (!batch) return make_unexpected(batch.error());
  return RepairBatch{batch->filled, std::move(batch->last_id)};
}

// One blocking job per batch, so that a cancelled housekeeping run ends between batches rather
// than after a pass over the whole catalogue. A failure ends the repair, logged as `failure`.
asio::awaitable<void> repair_in_batches(db::Pool pool, std::string_view failure,
                                        Result<RepairBatch, LibraryError> (*batch)(db::Connection&, const std::string&)) {
  std::string after;
  for (;;) {
    auto job = [pool, after, batch]() -> Result<RepairBatch, LibraryError> {
      auto connection = library_sql::check(pool.acquire());
      if (!connection) return make_unexpected(connection.error());
      return batch(**connection, after);
    };
    TaskResult<Result<RepairBatch, LibraryError>> done = co_await run_blocking(std::move(job));
    const std::string error = !done ? done.error().text() : !*done ? done->error().message() : std::string();
    if (!error.empty()) {
      log_warn("quillory::library", failure, {{"error", error}});
      co_return;
    }
    if ((*done)->looked_at == 0) co_return;
    after = std::move((*done)->last_id);
  }
}

}  // namespace

asio::awaitable<void> dimension_backfill(db::Pool pool, std::filesystem::path root) {
  auto repair = [pool = std::move(pool), root = std::move(root)] { return backfill(pool, root); };
  TaskResult<Status<LibraryError>> done = co_await run_blocking(std::move(repair));
  const std::string error = !done ? done.error().text() : !*done ? done->error().message() : std::string();
  if (!error.empty()) log_warn("quillory::library", "asset dimension backfill failed", {{"error", error}});
}

asio::awaitable<void> camera_text_repair(db::Pool pool) {
  co_await repair_in_batches(std::move(pool), "asset camera backfill failed", &camera_text_batch);
}

asio::awaitable<void> place_backfill(db::Pool pool) {
  co_await repair_in_batches(std::move(pool), "asset place backfill failed", &place_backfill_batch);
}

}  // namespace quillory
