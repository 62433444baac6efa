#include "core/sync/exchange/segment_reader.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/base/path_text.h"
#include "core/db/transaction.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/observability/log.h"
#include "core/oplog/apply.h"
#include "core/oplog/hlc.h"
#include "core/oplog/op.h"
#include "core/oplog/oplog.h"
#include "core/oplog/pending.h"
#include "core/oplog/store.h"
#include "core/sync/exchange/bootstrap.h"
#include "core/sync/exchange/segment_files.h"

namespace quillory {
namespace {

constexpr std::string_view kTarget = "quillory::sync";
constexpr std::size_t kPendingSliceEntities = 500;

// Why a device waits for a later pull, and where: the same wait is reported once, not at every
// pull, and again when it changes.
struct DeviceWait {
  std::string_view message;
  std::uint64_t sequence = 0;  // the segment it waits at (for a gap: the cursor it stays at)
  std::string error;
  bool operator==(const DeviceWait&) const = default;
};

// The waits last reported for each catalogue's devices, read and written under its reader lock.
using ReportedWaits = std::map<Uuid, DeviceWait>;
ReportedWaits& reported_waits(const std::filesystem::path& catalogue_path) {
  static std::mutex mutex;
  // Never destroyed, like the reader locks: one entry per catalogue this process pulls.
  static auto* const waits = new std::map<std::string, ReportedWaits>;
  std::lock_guard guard(mutex);
  return (*waits)[catalogue_path.lexically_normal().native()];
}

void wait_report(ReportedWaits& reported, const DeviceDir& dir, std::optional<DeviceWait> wait) {
  if (!wait) {
    reported.erase(dir.device);
    return;
  }
  const auto known = reported.find(dir.device);
  if (known != reported.end() && known->second == *wait) return;
  if (wait->error.empty()) {
    log_warn(kTarget, wait->message, {{"device", dir.device.to_string()}, {"cursor", std::to_string(wait->sequence)}});
  } else {
    log_warn(kTarget, wait->message,
             {{"device", dir.device.to_string()}, {"sequence", std::to_string(wait->sequence)}, {"error", wait->error}});
  }
  reported.insert_or_assign(dir.device, std::move(*wait));
}

// One slice of a segment's operations in its own transaction, so that a large segment never
// keeps the user's own changes from the catalogue for long. The first slice merges the clock
// with every stamp of the segment, so a change made between two slices is newer than all of
// them; the last moves the cursor. A crash between slices leaves the cursor where it was and the
// segment is applied again from its start, which the field clocks make harmless.
Result<std::size_t, LibraryError> commit_slice(const SyncSite& site, db::Connection& connection, const DeviceDir& dir,
                                               std::uint64_t sequence, const DecodedSegment& segment,
                                               std::size_t from, ApplyStats& stats) {
  auto transaction = library_sql::check(db::Transaction::begin(connection, db::TransactionKind::Immediate));
  if (!transaction) return make_unexpected(transaction.error());
  auto& c = transaction->connection();
  if (from == 0) {
    std::vector<Hlc> stamps;
    stamps.reserve(segment.ops.size());
    for (const auto& op : segment.ops) stamps.push_back(op.hlc);
    if (auto merged = hlc_receive(c, site.device, stamps, site.clock.now()); !merged) return make_unexpected(merged.error());
  }
  const std::int64_t received = site.clock.now();
  const auto slice_end = std::chrono::steady_clock::now() + kSegmentSliceBudget;
  std::size_t next = from;
  while (next < segment.ops.size() && std::chrono::steady_clock::now() < slice_end) {
    const Op& op = segment.ops[next++];
    if (auto applied = apply_op_batch(c, op, stats); !applied) return make_unexpected(applied.error());
    if (auto noted = trash_receipt_note(c, op, received); !noted) return make_unexpected(noted.error());
  }
  if (next == segment.ops.size()) {
    if (auto advanced = store_cursor_advance(c, dir.device, sequence); !advanced) return make_unexpected(advanced.error());
  }
  if (auto committed = library_sql::check(transaction->commit()); !committed) return make_unexpected(committed.error());
  return next;
}

// The slices need no flush of the log each, which on a busy disk held the write lock for
// hundreds of milliseconds: a power cut loses at most the last of them, whose cursor is lost
// with it, and the segment is then applied again from the share. The next commit of any other
// writer flushes them all. The pooled connection goes back flushing every commit, however the
// apply ends.
class RelaxedSync {
 public:
  explicit RelaxedSync(db::Connection& connection) : connection_(connection) {}
  RelaxedSync(const RelaxedSync&) = delete;
  RelaxedSync& operator=(const RelaxedSync&) = delete;
  ~RelaxedSync() {
    if (!restored_) (void)connection_.execute("PRAGMA synchronous = FULL");
  }
  Status<LibraryError> relax() { return library_sql::check(connection_.execute("PRAGMA synchronous = NORMAL")); }
  Status<LibraryError> restore() {
    restored_ = true;
    return library_sql::check(connection_.execute("PRAGMA synchronous = FULL"));
  }

 private:
  db::Connection& connection_;
  bool restored_ = false;
};

Status<LibraryError> commit_segment(const SyncSite& site, const DeviceDir& dir, std::uint64_t sequence,
                                    const DecodedSegment& segment, ApplyStats& stats) {
  auto connection = library_sql::check(site.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  RelaxedSync sync(**connection);
  if (auto relaxed = sync.relax(); !relaxed) return relaxed;
  const auto applied = [&]() -> Status<LibraryError> {
    std::size_t next = 0;
    for (;;) {
      auto done = commit_slice(site, **connection, dir, sequence, segment, next, stats);
      if (!done) return make_unexpected(done.error());
      next = *done;
      if (next == segment.ops.size()) return {};
      // A change waiting for the write lock takes it now.
      std::this_thread::sleep_for(kSegmentSliceGap);
    }
  }();
  auto restored = sync.restore();
  if (!applied) return applied;
  return restored;
}

// None when applied; else why the device waits for the next pull.
Result<std::optional<DeviceWait>, LibraryError> apply_segment(const SyncSite& site, const DeviceDir& dir,
                                                              std::uint64_t sequence, PullReport& report) {
  const auto path = dir.path / segment_file_name(sequence);
  auto bytes = site.share->read(path, kSegmentMaxBytes);
  if (!bytes) {
    return DeviceWait{"op log: a segment could not be read, its device waits for the next pull", sequence,
                      bytes.error().text()};
  }
  const auto segment = segment_lines_decode(*bytes, site.clock.now(), dir.device);
  if (segment.torn) {
    return DeviceWait{"op log: a segment is still being written, its device waits for the next pull", sequence,
                      "its last line is incomplete"};
  }
  if (segment.undecodable_lines > 0) {
    log_warn(kTarget, "op log: skipped lines this version cannot read",
             {{"device", dir.device.to_string()},
              {"sequence", std::to_string(sequence)},
              {"undecodable_lines", std::to_string(segment.undecodable_lines)}});
  }
  ApplyStats stats;
  if (auto committed = commit_segment(site, dir, sequence, segment, stats); !committed) {
    return make_unexpected(committed.error());
  }
  if (stats.settings_changed && site.reload_settings) {
    if (auto reloaded = site.reload_settings(); !reloaded) return make_unexpected(reloaded.error());
  }
  ++report.segments;
  report.applied += stats.applied;
  report.waiting += stats.waiting;
  report.skipped += stats.skipped;
  report.artifact_ops += stats.artifact_ops;
  report.undecodable_lines += segment.undecodable_lines;
  return std::optional<DeviceWait>{};
}

Result<std::uint64_t, LibraryError> cursor_of(const SyncSite& site, const Uuid& device) {
  auto connection = library_sql::check(site.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto cursor = store_cursor_get(**connection, device);
  if (!cursor) return make_unexpected(cursor.error());
  return cursor->value_or(0);
}

Status<LibraryError> pull_device(const SyncSite& site, const DeviceDir& dir, ReportedWaits& reported,
                                 PullReport& report) {
  auto cursor = cursor_of(site, dir.device);
  if (!cursor) return make_unexpected(cursor.error());
  const auto run = reader_contiguous_run(dir.sequences, *cursor);
  if (run.more_beyond) ++report.gaps;
  std::uint64_t reached = *cursor;
  std::optional<DeviceWait> wait;
  for (const auto sequence : run.sequences) {
    auto outcome = apply_segment(site, dir, sequence, report);
    if (!outcome) return make_unexpected(outcome.error());
    wait = std::move(*outcome);
    if (wait) {
      ++report.devices_passed_by;
      break;
    }
    reached = sequence;
  }
  if (!wait && run.more_beyond) wait = DeviceWait{"op log: waiting for a segment that is not visible yet", reached, {}};
  wait_report(reported, dir, std::move(wait));
  return {};
}

// The pass over waiting operations in slices of their own transaction each, so that a pass over
// a snapshot's many waiting states never keeps other writers out for long.
Result<std::uint64_t, LibraryError> replay_pending(const SyncSite& site) {
  std::uint64_t carried_out = 0;
  std::string after;
  for (;;) {
    auto slice = in_write_transaction(site.pool, [&](db::Transaction& transaction) {
      return apply_pending_slice(transaction.connection(), after, kPendingSliceEntities);
    });
    if (!slice) return make_unexpected(slice.error());
    carried_out += slice->carried_out;
    if (!slice->more) return carried_out;
    after = std::move(slice->last_entity);
  }
}

bool start_from_snapshot(const SyncSite& site, const std::vector<DeviceDir>& dirs) {
  SegmentMap lowest;
  SegmentMap highest;
  for (const auto& dir : dirs) {
    if (dir.sequences.empty()) continue;
    // One device may be listed twice (its id spelt in two cases): its folders start at the lower
    // and reach the higher.
    auto [slot, added] = lowest.try_emplace(dir.device, dir.sequences.front());
    if (!added) slot->second = std::min(slot->second, dir.sequences.front());
    auto [top, first] = highest.try_emplace(dir.device, dir.sequences.back());
    if (!first) top->second = std::max(top->second, dir.sequences.back());
  }
  auto started = bootstrap_from_snapshot(site, lowest, highest);
  if (started) return *started;
  log_warn(kTarget, "op log: starting from a snapshot failed", {{"error", started.error().message()}});
  return false;
}

}  // namespace

SegmentRun reader_contiguous_run(const std::vector<std::uint64_t>& sequences, std::uint64_t cursor) {
  SegmentRun run;
  std::uint64_t next = cursor + 1;
  for (const auto sequence : sequences) {
    if (sequence <= cursor) continue;
    if (sequence == next && next != 0) {
      run.sequences.push_back(sequence);
      ++next;
    } else {
      run.more_beyond = true;
      break;
    }
  }
  return run;
}

namespace {

Result<PullReport, LibraryError> pull_peers(const SyncSite& site) {
  PullReport report;
  {
    std::lock_guard reader(sync_reader_lock(site.catalogue_path));
    const auto folder = sync_dir(site.root);
    auto dirs = sync_dir_scan(*site.share, folder);
    if (!dirs) return make_unexpected(LibraryError::io(folder, dirs.error()));
    report.bootstrapped = start_from_snapshot(site, *dirs);
    ReportedWaits& reported = reported_waits(site.catalogue_path);
    for (const auto& dir : *dirs) {
      if (auto pulled = pull_device(site, dir, reported, report); !pulled) return make_unexpected(pulled.error());
    }
    auto replayed = replay_pending(site);
    if (!replayed) return make_unexpected(replayed.error());
    report.applied += *replayed;
  }
  if (site.remote_changes) site.remote_changes->fetch_add(report.applied + (report.bootstrapped ? 1 : 0));
  return report;
}

}  // namespace

Result<PullReport, LibraryError> reader_pull_peers(const SyncSite& site) {
  auto pulled = pull_peers(site);
  if (site.pull_failure) site.pull_failure->record(pulled ? std::nullopt : std::optional(pulled.error().message()));
  return pulled;
}

namespace {

enum class LineOutcome { Decoded, Undecodable };

LineOutcome decode_line(std::string_view line, std::int64_t now_ms, const Uuid& folder_device,
                        std::vector<Op>& ops) {
  auto op = received_op_decode(line, now_ms);
  if (!op) return LineOutcome::Undecodable;
  if (op->hlc.device != folder_device) {
    log_warn("quillory::sync", "op log: a line stamped by another device than its folder's was dropped",
             {{"device", folder_device.to_string()}, {"stamp_device", op->hlc.device.to_string()}});
    return LineOutcome::Undecodable;
  }
  ops.push_back(std::move(*op));
  return LineOutcome::Decoded;
}

}  // namespace

DecodedSegment segment_lines_decode(std::string_view bytes, std::int64_t now_ms, const Uuid& folder_device) {
  DecodedSegment segment;
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    const bool terminated = end != std::string_view::npos;
    const std::string_view line = bytes.substr(0, terminated ? end : bytes.size());
    bytes.remove_prefix(terminated ? end + 1 : bytes.size());
    if (line.empty()) continue;
    if (decode_line(line, now_ms, folder_device, segment.ops) == LineOutcome::Decoded) continue;
    // An unterminated tail that is a whole line all the same (a writer that leaves out the last
    // line feed) counts as a line; only one that is no operation at all is a write in progress.
    if (!terminated && !op_from_json(line)) {
      segment.torn = true;
    } else {
      ++segment.undecodable_lines;
    }
  }
  return segment;
}

}  // namespace quillory
