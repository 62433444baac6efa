#pragma once
// Several computers on one shared library folder, each with its own catalogue, device id,
// clock and view of the share, and the canonical dump of a catalogue's user state that tells
// whether they agree.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/db/pool.h"
#include "core/oplog/oplog.h"
#include "core/sync/exchange/outbox_writer.h"
#include "core/sync/exchange/segment_reader.h"
#include "core/sync/exchange/exchange.h"
#include "tests/core/oplog/oplog_test_db.h"
#include "tests/core/sync/exchange/sim_share.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {

class Computer {
 public:
  Computer(const std::filesystem::path& library_root, const std::filesystem::path& catalogue_file,
           std::shared_ptr<HeldFiles> held, std::uint32_t seed, std::int64_t now_ms);
  ~Computer();

  SyncSite site() const;
  JournalClock journal() const { return {clock, device}; }
  Result<FlushReport, LibraryError> flush() const { return writer_flush_outbox(site()); }
  Result<PullReport, LibraryError> pull() const { return reader_pull_peers(site()); }
  // Journals one local change in a transaction of its own, as a command does.
  void change(EntityKey entity, OpField field, OpValue value) const;
  void exec(std::string_view sql) const;
  std::string text_of(std::string_view sql) const;
  // A photo row with this hash, the same id on every computer for the same index.
  void insert_asset(int index, const ContentHash& hash) const;

  std::filesystem::path root;
  std::filesystem::path catalogue_file;
  Uuid device = Uuid::new_v4();
  FixedClock clock;
  std::shared_ptr<SimShareFs> share;
  db::Pool pool;
  mutable std::atomic<std::uint64_t> remote_changes{0};
};

// A hash whose 32 bytes are all `seed`.
ContentHash hash_of(std::uint8_t seed);

// Every row of the replicated user state, in a fixed order, each value with its type: asset
// fields by content hash, edits, albums, members, library settings, field clocks, the waiting
// operations, people, face assignments and the person names searched for each photo. Columns that each computer fills for itself are left out.
std::string canonical_dump(const db::Pool& pool);

// A library folder with its `.quillory` folder and any number of computers on it.
class SharedLibrary {
 public:
  // `folder`: the library folder's name, which may hold any byte a user's folder can.
  explicit SharedLibrary(std::string folder = "library");
  Computer& add_computer(std::int64_t now_ms = 1'700'000'000'000);
  std::filesystem::path root() const { return dir_ / folder_; }

  std::shared_ptr<HeldFiles> held = std::make_shared<HeldFiles>();
  std::vector<std::unique_ptr<Computer>> computers;

 private:
  TempDir dir_;
  std::string folder_;
};

}  // namespace quillory::testing
