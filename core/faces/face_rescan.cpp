#include "core/faces/face_rescan.h"

#include "core/db/transaction.h"
#include "core/derived/generation.h"
#include "core/faces/face_scan_rows.h"
#include "core/oplog/oplog.h"
#include "core/people/graph/people_rows.h"

namespace quillory::faces {

namespace {

constexpr std::string_view kNamedByAnOperation =
    "EXISTS (SELECT 1 FROM sync_field_clock c WHERE c.entity = 'person:' || people.id)";

Status<std::string> reset(const db::Pool& pool) {
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(connection.error().text());
  if (auto done = face_scan_reset(connection->get()); !done) return make_unexpected(done.error().detail);
  return {};
}

// The anchors chosen and everything else removed, in one transaction on one connection (the
// temporary table lives on it).
Status<std::string> keep_anchors(db::Connection& connection) {
  auto transaction = db::Transaction::begin(connection);
  if (!transaction) return make_unexpected(transaction.error().text());
  const std::string statements[] = {
      "CREATE TEMP TABLE IF NOT EXISTS rescan_anchors (face_id TEXT PRIMARY KEY)",
      "DELETE FROM rescan_anchors",
      "INSERT INTO rescan_anchors (face_id)\n"
      "  SELECT anchor FROM (\n"
      "    SELECT COALESCE(p.cover_face_id, (SELECT f.id FROM faces f WHERE f.person_id = p.id LIMIT 1)) AS anchor\n"
      "      FROM people p WHERE p.retired = 0\n"
      "  ) WHERE anchor IS NOT NULL",
      "INSERT OR IGNORE INTO rescan_anchors (face_id)\n"
      "  SELECT id FROM faces WHERE assigned_by_user = 1 AND person_id IS NOT NULL",
      "UPDATE people SET cover_face_id = (\n"
      "    SELECT f.id FROM faces f JOIN rescan_anchors r ON r.face_id = f.id WHERE f.person_id = people.id LIMIT 1\n"
      "  ) WHERE EXISTS (\n"
      "    SELECT 1 FROM faces f JOIN rescan_anchors r ON r.face_id = f.id WHERE f.person_id = people.id\n"
      "  )",
  };
  for (const std::string& sql : statements) {
    if (auto done = connection.execute(sql); !done) return make_unexpected(done.error().text());
  }
  if (auto reset = faces_reset(connection, "SELECT face_id FROM rescan_anchors"); !reset) {
    return make_unexpected(reset.error().message());
  }
  if (auto dropped = connection.execute("DROP TABLE rescan_anchors"); !dropped) {
    return make_unexpected(dropped.error().text());
  }
  if (auto committed = transaction->commit(); !committed) return make_unexpected(committed.error().text());
  return {};
}

}  // namespace

Status<std::string> face_rescan_keep_prepare(const db::Pool& pool) {
  {
    auto connection = pool.acquire();
    if (!connection) return make_unexpected(connection.error().text());
    std::int64_t people = 0;
    {
      // Finished before the transaction: an open statement would keep the anchors' table from
      // being dropped.
      auto counted = (*connection)->prepare("SELECT COUNT(*) FROM people");
      if (!counted) return make_unexpected(counted.error().text());
      auto row = counted->step();
      if (!row) return make_unexpected(row.error().text());
      people = counted->column_int64(0);
    }
    if (people != 0) {
      return keep_anchors(connection->get());
    }
  }
  return reset(pool);
}

Status<std::string> face_rescan_full_prepare(const Library& library) {
  const JournalClock clock = journal_clock(library);
  auto journaled = in_write_transaction(library.pool, [&](db::Transaction& transaction) -> Status<LibraryError> {
    auto ids = people_texts(transaction.connection(),
                            "SELECT id FROM people WHERE retired = 0 AND " + std::string(kNamedByAnOperation), {});
    if (!ids) return make_unexpected(ids.error());
    for (const std::string& text : *ids) {
      auto person = stored_uuid_parse("people.id", text);
      if (!person) return make_unexpected(person.error());
      auto recorded = journal_record_op(transaction, clock, PersonKey{*person}, OpField::PersonDeleted, OpValue(true));
      if (!recorded) return recorded;
    }
    return {};
  });
  if (!journaled) return make_unexpected(journaled.error().message());
  return reset(library.pool);
}

}  // namespace quillory::faces
