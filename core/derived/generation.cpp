#include "core/derived/generation.h"

#include <algorithm>

#include "core/base/ascii.h"
#include "core/base/uuid.h"
#include "core/db/transaction.h"
#include "core/library/library_settings.h"
#include "core/library/library_sql.h"
#include "core/library/scan_status.h"
#include "core/oplog/entity_key.h"
#include "core/assets/asset_faces_delete.h"
#include "core/oplog/oplog.h"
#include "core/people/graph/people_rows.h"
#include "core/people/graph/person_names.h"

namespace quillory {

namespace {

constexpr std::size_t kGenerationMaxLength = 32;
constexpr std::size_t kGenerationWrittenLength = 12;

Result<std::optional<std::string>, LibraryError> stored_generation(const Library& library) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto statement = library_sql::prepare(**connection, "SELECT faces_generation FROM derived_state WHERE id = 1");
  if (!statement) return make_unexpected(statement.error());
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<std::string>{};
  return statement->column_optional_text(0);
}

Status<LibraryError> reset_faces(db::Connection& connection, std::string_view generation) {
  if (auto reset = faces_reset(connection); !reset) return reset;
  if (auto cleared = derived_exports_clear_kind(connection, DerivedKind::Faces); !cleared) return cleared;
  return derived_state_set_generation(connection, generation);
}

}  // namespace

std::optional<std::string> faces_generation_from_setting(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  if (text.empty() || text.size() > kGenerationMaxLength) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return hex_digit_value(c) >= 0; })) return std::nullopt;
  return text;
}

std::optional<std::string> faces_generation_read(const Library& library) {
  const auto value = library_setting_get(library, kFacesGenerationSetting);
  if (!value) return std::nullopt;
  return faces_generation_from_setting(*value);
}

Status<LibraryError> faces_generation_ensure(const Library& library) {
  const auto generation = faces_generation_read(library);
  if (!generation) return {};
  auto stored = stored_generation(library);
  if (!stored) return make_unexpected(stored.error());
  if (*stored == generation) return {};
  return in_write_transaction(
      library.pool, [&](db::Transaction& transaction) { return reset_faces(transaction.connection(), *generation); });
}

Status<LibraryError> faces_generation_start_new(const Library& library) {
  std::string digits = Uuid::new_v4().to_string();
  digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
  digits.resize(kGenerationWrittenLength);
  // One transaction: a setting without this catalogue's record would make the next ensure throw
  // this computer's own faces away.
  const std::string key(kFacesGenerationSetting);
  auto moved = in_write_transaction(library.pool, [&](db::Transaction& transaction) -> Status<LibraryError> {
    if (auto journaled = library_setting_journal(transaction, journal_clock(library), key, Json(digits)); !journaled) {
      return journaled;
    }
    if (auto cleared = derived_exports_clear_kind(transaction.connection(), DerivedKind::Faces); !cleared) return cleared;
    return derived_state_set_generation(transaction.connection(), digits);
  });
  if (!moved) return moved;
  library.library_settings->put(key, Json(digits));
  return {};
}

Status<LibraryError> faces_reset(db::Connection& connection, std::string_view kept_faces) {
  auto not_kept = [kept_faces](std::string_view column) {
    return kept_faces.empty() ? std::string("1") : std::string(column) + " NOT IN (" + std::string(kept_faces) + ")";
  };
  auto named = people_texts(connection,
                            "SELECT DISTINCT asset_id FROM faces WHERE person_id IS NOT NULL AND " + not_kept("id"), {});
  if (!named) return make_unexpected(named.error());
  const std::string statements[] = {
      "DELETE FROM face_embeddings WHERE " + not_kept("face_id"),
      "DELETE FROM faces WHERE " + not_kept("id"),
      "DELETE FROM people WHERE id NOT IN (SELECT person_id FROM faces WHERE person_id IS NOT NULL)\n"
      "  AND NOT EXISTS (SELECT 1 FROM sync_field_clock c WHERE c.entity = 'person:' || people.id)",
      "UPDATE assets SET face_scan_status = " + scan_status::sql(scan_status::kPending) +
          "\n  WHERE face_scan_status IN (" + scan_status::sql(scan_status::kScanned) + ", " +
          scan_status::sql(scan_status::kProcessingFailed) + ")\n"
          "    AND id NOT IN (SELECT DISTINCT asset_id FROM faces)",
  };
  for (const std::string& sql : statements) {
    if (auto done = library_sql::run(connection, sql, {}); !done) return done;
  }
  return person_names_refresh_fts(connection, *named);
}

Status<LibraryError> derived_state_set_generation(db::Connection& connection, std::string_view generation) {
  return library_sql::run(connection,
                          "INSERT INTO derived_state (id, faces_generation) VALUES (1, ?1)\n"
                          "         ON CONFLICT (id) DO UPDATE SET faces_generation = excluded.faces_generation",
                          {generation});
}

Status<LibraryError> derived_exports_clear_kind(db::Connection& connection, DerivedKind kind) {
  return library_sql::run(connection, "DELETE FROM derived_exports WHERE kind = ?1", {derived_kind_name(kind)});
}

}  // namespace quillory
