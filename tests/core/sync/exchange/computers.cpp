#include "tests/core/sync/exchange/computers.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/db/transaction.h"
#include "core/library/catalog.h"
#include "core/library/library_paths.h"

namespace quillory::testing {

Computer::Computer(const std::filesystem::path& library_root, const std::filesystem::path& file,
                   std::shared_ptr<HeldFiles> held, std::uint32_t seed, std::int64_t now_ms)
    : root(library_root),
      catalogue_file(file),
      clock(now_ms),
      share(std::make_shared<SimShareFs>(sync_dir(library_root), std::move(held), seed)),
      pool(catalog_initialize(file).value()) {}

Computer::~Computer() { pool.close(); }

SyncSite Computer::site() const { return {root, device, pool, catalogue_file, clock, share, &remote_changes, nullptr, {}}; }

void Computer::change(EntityKey entity, OpField field, OpValue value) const {
  auto connection = pool.acquire().value();
  auto transaction = db::Transaction::begin(*connection, db::TransactionKind::Immediate).value();
  auto recorded = journal_record_op(transaction, journal(), std::move(entity), field, std::move(value));
  ASSERT_TRUE(recorded) << recorded.error().message();
  ASSERT_TRUE(transaction.commit());
}

void Computer::exec(std::string_view sql) const {
  auto connection = pool.acquire().value();
  auto done = connection->execute(sql);
  ASSERT_TRUE(done) << done.error().text();
}

std::string Computer::text_of(std::string_view sql) const {
  auto connection = pool.acquire().value();
  auto statement = connection->prepare(sql).value();
  if (!statement.step().value()) return "";
  return statement.column_is_null(0) ? "NULL" : statement.column_text(0);
}

void Computer::insert_asset(int index, const ContentHash& hash) const {
  char id[37];
  std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", index);
  exec(std::string("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES ('") +
       id + "', 'photo', 'a" + std::to_string(index) + ".jpg', x'" + hash.to_hex() + "', 'a.jpg', 0)");
}

ContentHash hash_of(std::uint8_t seed) {
  ContentHash::Bytes bytes{};
  bytes.fill(seed);
  return ContentHash(bytes);
}

std::string canonical_dump(const db::Pool& pool) {
  static constexpr std::string_view kQueries[] = {
      "SELECT lower(hex(original_hash)), favorite, rating, deleted_at FROM assets ORDER BY 1",
      "SELECT asset_id, stack_json FROM edits ORDER BY 1",
      "SELECT id, name, kind, rule_json, sort_order, created_at, lower(hex(cover_asset_hash)), deleted, members_cleared_hlc "
      "FROM albums ORDER BY 1",
      "SELECT album_id, lower(hex(asset_hash)), present, present_hlc, position FROM album_members ORDER BY 1, 2",
      "SELECT key, value_json FROM library_settings ORDER BY 1",
      "SELECT entity, field, hlc, precedence FROM sync_field_clock ORDER BY 1, 2",
      "SELECT entity, field, op_json FROM sync_pending ORDER BY 1, 2, 3",
      "SELECT id, name, cover_face_id, hidden, created_at, updated_at, merged_into, deleted, retired FROM people "
      "ORDER BY 1",
      "SELECT id, person_id, assigned_person_id, assigned_by_user FROM faces ORDER BY 1",
      "SELECT asset_id, person_names FROM assets_fts_map ORDER BY 1",
  };
  auto connection = pool.acquire().value();
  std::string dump;
  for (const auto query : kQueries) {
    auto statement = connection->prepare(query).value();
    dump += std::string(query) + "\n";
    while (statement.step().value()) {
      for (int i = 0; i < statement.column_count(); ++i) {
        dump += statement.column_is_null(i) ? "NULL" : std::to_string(static_cast<int>(statement.column_type(i))) +
                                                            ":" + statement.column_text(i);
        dump += '\t';
      }
      dump += '\n';
    }
  }
  return dump;
}

SharedLibrary::SharedLibrary(std::string folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(root() / ".quillory");
}

Computer& SharedLibrary::add_computer(std::int64_t now_ms) {
  const auto index = computers.size();
  computers.push_back(std::make_unique<Computer>(root(), dir_ / ("computer-" + std::to_string(index) + ".db"), held,
                                                 static_cast<std::uint32_t>(index + 17), now_ms));
  return *computers.back();
}

}  // namespace quillory::testing
