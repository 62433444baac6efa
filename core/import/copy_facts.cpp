#include "core/import/copy_facts.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/albums/asset_camera_texts.h"
#include "core/assets/asset_view.h"
#include "core/db/transaction.h"
#include "core/import/media_facts.h"
#include "core/library/library_sql.h"
#include "core/oplog/apply.h"
#include "core/oplog/store.h"
#include "core/text_index/text_index.h"

namespace quillory {
namespace {

// The EXIF members the information panel shows as the camera.
constexpr std::array<std::string_view, 3> kCameraMembers = {"Primary.Make", "Primary.Model", "Primary.LensModel"};

struct OriginalFacts {
  std::optional<std::int64_t> capture_time;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<std::string> place;
  std::optional<std::string> place_text;  // the place's words in the full-text index
  Json exif = Json::object();
};

Result<std::optional<OriginalFacts>, LibraryError> original_facts(db::Connection& connection, const Uuid& id) {
  auto query = library_sql::prepare(connection,
      "SELECT a.capture_time, a.latitude, a.longitude, a.place, m.place, e.json FROM assets a "
      "LEFT JOIN assets_fts_map m ON m.asset_id = a.id LEFT JOIN exif e ON e.asset_id = a.id WHERE a.id = ?1");
  if (!query) return make_unexpected(query.error());
  const std::string id_text = id.to_string();
  if (auto bound = library_sql::check(query->bind_text(1, id_text)); !bound) return make_unexpected(bound.error());
  auto row = library_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<OriginalFacts>();
  const auto text_at = [&](int column) {
    return query->column_is_null(column) ? std::nullopt : std::optional<std::string>(query->column_text(column));
  };
  OriginalFacts facts;
  if (!query->column_is_null(0)) facts.capture_time = query->column_int64(0);
  // A position is both coordinates or none.
  if (!query->column_is_null(1) && !query->column_is_null(2)) {
    facts.latitude = query->column_double(1);
    facts.longitude = query->column_double(2);
    facts.place = text_at(3);
    facts.place_text = text_at(4);
  }
  facts.exif = exif_object(text_at(5));
  return std::optional<OriginalFacts>(std::move(facts));
}

Result<Json, LibraryError> copy_exif(db::Connection& connection, const std::string& copy_id) {
  auto query = library_sql::prepare(connection, "SELECT json FROM exif WHERE asset_id = ?1");
  if (!query) return make_unexpected(query.error());
  if (auto bound = library_sql::check(query->bind_text(1, copy_id)); !bound) return make_unexpected(bound.error());
  auto row = library_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  return exif_object(*row ? std::optional<std::string>(query->column_text(0)) : std::nullopt);
}

// The capture time and the position, each only where the original has one.
Status<LibraryError> row_write(db::Connection& connection, const OriginalFacts& facts, const std::string& copy_id) {
  auto update = library_sql::prepare(connection,
      "UPDATE assets SET capture_time = COALESCE(?1, capture_time), latitude = COALESCE(?2, latitude), "
      "longitude = COALESCE(?3, longitude), place = CASE WHEN ?2 IS NULL THEN place ELSE ?4 END WHERE id = ?5");
  if (!update) return make_unexpected(update.error());
  const auto bound = [&]() -> Status<db::DbError> {
    if (auto b = facts.capture_time ? update->bind_int64(1, *facts.capture_time) : update->bind_null(1); !b) return b;
    if (auto b = facts.latitude ? update->bind_double(2, *facts.latitude) : update->bind_null(2); !b) return b;
    if (auto b = facts.longitude ? update->bind_double(3, *facts.longitude) : update->bind_null(3); !b) return b;
    if (auto b = facts.place ? update->bind_text(4, *facts.place) : update->bind_null(4); !b) return b;
    return update->bind_text(5, copy_id);
  }();
  if (auto checked = library_sql::check(bound); !checked) return checked;
  auto done = library_sql::step(*update);
  if (!done) return make_unexpected(done.error());
  return {};
}

Status<LibraryError> facts_write(db::Connection& connection, const OriginalFacts& facts, const Uuid& copy) {
  const std::string copy_id = copy.to_string();
  if (auto written = row_write(connection, facts, copy_id); !written) return written;
  auto exif = copy_exif(connection, copy_id);
  if (!exif) return make_unexpected(exif.error());
  bool camera = false;
  for (const std::string_view member : kCameraMembers) {
    const auto it = facts.exif.find(member);
    if (it == facts.exif.end()) continue;
    (*exif)[std::string(member)] = *it;
    camera = true;
  }
  if (camera) {
    if (auto stored = exif_row_write(connection, copy_id, exif->dump()); !stored) return stored;
  }
  auto indexed = fts_row_update(connection, copy, [&](FtsTexts& texts) {
    if (facts.latitude) texts.place = facts.place_text;
    texts.exif_text = exif_values_text(*exif);
  });
  if (!indexed) return make_unexpected(indexed.error());
  return {};
}

}  // namespace

Status<LibraryError> copy_facts_write(db::Connection& connection, const Uuid& original, const Uuid& copy) {
  auto facts = original_facts(connection, original);
  if (!facts) return make_unexpected(facts.error());
  if (!*facts) return {};
  return facts_write(connection, **facts, copy);
}

Status<LibraryError> copy_facts_take(const db::Pool& pool, const JournalClock& clock, const Uuid& original,
                                     const Uuid& copy) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto transaction = library_sql::check(db::Transaction::begin(**connection, db::TransactionKind::Immediate));
  if (!transaction) return make_unexpected(transaction.error());
  if (auto written = copy_facts_write(**connection, original, copy); !written) return written;
  auto original_hash = store_asset_hash_by_id(**connection, original);
  if (!original_hash) return make_unexpected(original_hash.error());
  auto copy_hash = store_asset_hash_by_id(**connection, copy);
  if (!copy_hash) return make_unexpected(copy_hash.error());
  if (*original_hash && *copy_hash) {
    if (auto recorded = journal_record_asset_ops(*transaction, clock, AssetKey{**copy_hash}, OpField::CopyOf,
                                                 OpValue(**original_hash));
        !recorded) {
      return recorded;
    }
  }
  return library_sql::check(transaction->commit());
}

void copy_facts_install() { apply_copy_facts_install(&copy_facts_write); }

}  // namespace quillory
