#include "core/import/asset_rows.h"

#include "core/albums/asset_camera_texts.h"
#include "core/db/transaction.h"
#include "core/import/media_facts.h"
#include "core/library/library_sql.h"
#include "core/library/scan_status.h"
#include "core/oplog/pending.h"
#include "core/text_index/text_index.h"

namespace quillory {
namespace {

using library_sql::SqlParam;

SqlParam optional_int(const std::optional<std::int64_t>& value) {
  return value ? SqlParam(*value) : SqlParam(std::monostate{});
}
SqlParam optional_int(const std::optional<std::uint32_t>& value) {
  return value ? SqlParam(std::int64_t{*value}) : SqlParam(std::monostate{});
}

Result<std::optional<std::string>, LibraryError> id_for_hash(db::Connection& connection, const ContentHash& hash) {
  auto query = library_sql::prepare_bound(connection, "SELECT id FROM assets WHERE original_hash = ?1",
                                          {std::span<const std::uint8_t>(hash.bytes())});
  if (!query) return make_unexpected(query.error());
  auto row = library_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<std::string>();
  return std::optional(query->column_text(0));
}

Result<RowsOutcome, LibraryError> catalogued_as(const std::string& id) {
  const auto parsed = Uuid::parse(id);
  if (!parsed) return make_unexpected(LibraryError::manifest_encode("stored asset id is not a UUID: " + id));
  return RowsOutcome(AlreadyCatalogued{*parsed});
}

// False when another asset holds the content after all (the unique index refused the row).
Result<bool, LibraryError> insert_asset(db::Connection& connection, const ImportedAssetFacts& facts, const std::string& id) {
  auto insert = library_sql::prepare(
      connection,
      "INSERT INTO assets (id, kind, original_path, original_hash, filename, width, height, capture_time, "
      "imported_at, orientation, mime_type, size_bytes, latitude, longitude, duration_ms, file_mtime_ms, place, "
      "raw_data_damaged, media_type_scan_status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
      "?15, ?16, ?17, ?18, " +
          scan_status::sql(scan_status::kScanned) + ")");
  if (!insert) return make_unexpected(insert.error());
  const std::optional<std::uint32_t> orientation = facts.exif ? facts.exif->orientation : std::nullopt;
  const bool has_duration = facts.duration_ms && *facts.duration_ms <= std::uint64_t{INT64_MAX};
  const std::int64_t duration = has_duration ? static_cast<std::int64_t>(*facts.duration_ms) : 0;
  const SqlParam params[] = {
      std::string_view(id),
      std::string_view(facts.is_video ? "video" : "photo"),
      std::string_view(facts.original_path),
      std::span<const std::uint8_t>(facts.hash.bytes()),
      std::string_view(facts.filename),
      optional_int(facts.width),
      optional_int(facts.height),
      optional_int(facts.capture_time),
      facts.imported_at,
      optional_int(orientation),
      std::string_view(facts.mime_type),
      library_sql::clamp_to_signed(facts.size_bytes),
  };
  if (auto bound = library_sql::bind(*insert, params); !bound) return make_unexpected(bound.error());
  const auto bind_degrees = [&](int index, std::optional<double> value) {
    return library_sql::check(value ? insert->bind_double(index, *value) : insert->bind_null(index));
  };
  if (auto lat = bind_degrees(13, facts.exif ? facts.exif->latitude : std::nullopt); !lat) return make_unexpected(lat.error());
  if (auto lon = bind_degrees(14, facts.exif ? facts.exif->longitude : std::nullopt); !lon) return make_unexpected(lon.error());
  if (auto d = library_sql::check(has_duration ? insert->bind_int64(15, duration) : insert->bind_null(15)); !d) {
    return make_unexpected(d.error());
  }
  if (auto m = library_sql::check(facts.file_mtime_ms ? insert->bind_int64(16, *facts.file_mtime_ms) : insert->bind_null(16));
      !m) {
    return make_unexpected(m.error());
  }
  if (auto p = library_sql::check(facts.place ? insert->bind_text(17, facts.place->name) : insert->bind_null(17)); !p) {
    return make_unexpected(p.error());
  }
  if (auto r = library_sql::check(insert->bind_int64(18, facts.raw_data_damaged ? 1 : 0)); !r) {
    return make_unexpected(r.error());
  }
  if (auto ran = insert->run(); !ran) {
    if (ran.error().is_constraint()) return false;
    return make_unexpected(LibraryError(ran.error()));
  }
  return true;
}

Status<LibraryError> insert_details(db::Connection& connection, const ImportedAssetFacts& facts, const std::string& id) {
  Status<LibraryError> labels;
  facts.labels.for_each([&](MediaType type) {
    if (!labels) return;
    labels = library_sql::run(connection, "INSERT OR IGNORE INTO asset_media_types (asset_id, media_type) VALUES (?1, ?2)",
                              {std::string_view(id), media_type_token(type)});
  });
  if (!labels) return labels;
  const Json fields = facts.exif ? facts.exif->fields : Json::object();
  const std::string exif_json = fields.dump();
  if (auto done = exif_row_write(connection, id, exif_json); !done) return done;
  for (const ThumbRow& thumb : facts.thumbs) {
    if (auto done = library_sql::run(
            connection,
            "INSERT INTO thumbs (asset_id, size, path, width, height, generated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            {std::string_view(id), std::int64_t{thumb.size}, std::string_view(thumb.path), std::int64_t{thumb.width},
             std::int64_t{thumb.height}, thumb.generated_at});
        !done) {
      return done;
    }
  }
  const std::string exif_text = exif_values_text(fields);
  std::optional<std::string> place;
  if (facts.place) place = facts.place->search_text;
  return fts_row_upsert(connection, facts.id, FtsTexts{facts.filename, std::move(place), exif_text, "", "", ""});
}

}  // namespace

Result<RowsOutcome, LibraryError> import_rows_write(const db::Pool& pool, const ImportedAssetFacts& facts,
                                                   const JournalClock& clock, bool journal) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto transaction = library_sql::check(db::Transaction::begin(**connection, db::TransactionKind::Immediate));
  if (!transaction) return make_unexpected(transaction.error());
  auto existing = id_for_hash(**connection, facts.hash);
  if (!existing) return make_unexpected(existing.error());
  if (*existing) return catalogued_as(**existing);
  const std::string id = facts.id.to_string();
  auto inserted = insert_asset(**connection, facts, id);
  if (!inserted) return make_unexpected(inserted.error());
  if (!*inserted) {
    transaction->rollback();
    auto holder = id_for_hash(**connection, facts.hash);
    if (!holder) return make_unexpected(holder.error());
    if (!*holder) return make_unexpected(LibraryError::database("the asset row was refused, and no asset holds its content"));
    return catalogued_as(**holder);
  }
  if (auto details = insert_details(**connection, facts, id); !details) return make_unexpected(details.error());
  if (auto pending = apply_pending_for_asset(**connection, facts.id, facts.hash); !pending) {
    return make_unexpected(pending.error());
  }
  if (journal) {
    if (auto recorded = journal_record_asset_ops(*transaction, clock, AssetKey{facts.hash}, OpField::FileAdded,
                                                 OpValue(facts.original_path));
        !recorded) {
      return make_unexpected(recorded.error());
    }
  }
  if (auto committed = library_sql::check(transaction->commit()); !committed) return make_unexpected(committed.error());
  return RowsOutcome(RowsCommitted{});
}

}  // namespace quillory
