#include "core/sync/exchange/outbox_writer.h"

#include <algorithm>
#include <string>

#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/oplog/store.h"
#include "core/sync/exchange/segment_files.h"

namespace quillory {
namespace {

struct Batch {
  std::string content;  // each row's line and a line feed, in id order
  std::int64_t last_id = 0;
  std::uint64_t rows = 0;
};

Result<Batch, LibraryError> read_batch(const db::Pool& pool) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto query = library_sql::prepare_bound(**connection, "SELECT id, op_json FROM sync_outbox ORDER BY id LIMIT ?1",
                                          {kOutboxBatchSize});
  if (!query) return make_unexpected(query.error());
  Batch batch;
  for (;;) {
    auto row = library_sql::step(*query);
    if (!row) return make_unexpected(row.error());
    if (!*row) break;
    batch.last_id = query->column_int64(0);
    batch.content += query->column_text(1);
    batch.content += '\n';
    ++batch.rows;
  }
  return batch;
}

}  // namespace

Result<FlushReport, LibraryError> writer_flush_outbox(const SyncSite& site) {
  std::lock_guard writer(sync_writer_lock(site.catalogue_path));
  const auto dir = device_sync_dir(site.root, site.device);
  FlushReport report;
  for (;;) {
    auto batch = read_batch(site.pool);
    if (!batch) return make_unexpected(batch.error());
    if (batch->rows == 0) return report;

    auto connection = library_sql::check(site.pool.acquire());
    if (!connection) return make_unexpected(connection.error());
    auto published_before = published_mark_get(**connection, site.device);
    if (!published_before) return make_unexpected(published_before.error());
    auto sequence = journal_segment_write_next(*site.share, dir, batch->content, *published_before);
    if (!sequence) {
      // Our own directory has one writer, so a taken name is a segment of ours that an earlier
      // flush put in place without hearing so: number the next one above it.
      if (sequence.error().is_already_exists()) {
        (void)published_mark_raise(**connection, site.device, *published_before + 1);
      }
      return make_unexpected(LibraryError::io(dir, sequence.error()));
    }
    if (auto raised = published_mark_raise(**connection, site.device, *sequence); !raised) {
      return make_unexpected(raised.error());
    }
    if (auto removed = library_sql::run(**connection, "DELETE FROM sync_outbox WHERE id <= ?1", {batch->last_id});
        !removed) {
      return make_unexpected(removed.error());
    }
    ++report.segments;
    report.ops += batch->rows;
  }
}

namespace {

std::string mark_key(const Uuid& device) { return "published:" + device.to_string(); }

}  // namespace

Result<std::uint64_t, LibraryError> published_mark_get(db::Connection& connection, const Uuid& device) {
  auto query = library_sql::prepare(connection, "SELECT last_seq FROM sync_cursor WHERE device = ?1");
  if (!query) return make_unexpected(query.error());
  const std::string key = mark_key(device);
  const library_sql::SqlParam params[] = {std::string_view(key)};
  if (auto bound = library_sql::bind(*query, params); !bound) return make_unexpected(bound.error());
  auto row = library_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  const std::uint64_t remembered = *row ? library_sql::read_unsigned(query->column_int64(0)) : 0;
  auto cursor = store_cursor_get(connection, device);
  if (!cursor) return make_unexpected(cursor.error());
  return std::max(remembered, cursor->value_or(0));
}

Status<LibraryError> published_mark_raise(db::Connection& connection, const Uuid& device, std::uint64_t sequence) {
  const std::string key = mark_key(device);
  return library_sql::run(connection,
                          "INSERT INTO sync_cursor (device, last_seq) VALUES (?1, ?2) "
                          "ON CONFLICT (device) DO UPDATE SET last_seq = MAX(last_seq, excluded.last_seq)",
                          {std::string_view(key), library_sql::clamp_to_signed(sequence)});
}

}  // namespace quillory
