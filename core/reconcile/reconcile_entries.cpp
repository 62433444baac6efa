#include "core/reconcile/reconcile_entries.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/compute/task.h"
#include "core/reconcile/reconcile_rows.h"
#include "core/reconcile/reconcile_context.h"
#include "core/reconcile/hash_match.h"
#include "core/reconcile/new_file_index.h"
#include "core/reconcile/reconcile_diff.h"
#include "core/reconcile/stored_path.h"

namespace quillory {
namespace {

// What looking at the files of many rows found: the paths refused, and the write of the others.
struct FactsWritten {
  std::vector<std::pair<std::string, PathRefusal>> refused;
  Status<LibraryError> written;
  std::uint64_t count = 0;  // rows written
};

struct Candidate {
  std::string rel;
  std::optional<HashedFile> hashed;  // present when the file was hashed because it changed
};

class EntriesRun {
 public:
  EntriesRun(const ReconcileContext& context, std::vector<AssetFileRow> rows, DiskListing listing,
             std::optional<std::vector<ReconcileFolder>> folders)
      : context_(context),
        library_(*context.library),
        rows_(std::move(rows)),
        listing_(std::move(listing)),
        folders_(std::move(folders)),
        diff_(reconcile_classify(rows_, listing_.entries, listing_.unreadable)),
        resolver_(library_.root) {
    report_.unchanged = diff_.unchanged;
    gone_ = diff_.gone;
  }

  asio::awaitable<Result<ReconcileReport, LibraryError>> run() {
    auto filled = co_await write_facts(diff_.backfill, false, report_.unchanged);
    if (!filled) co_return make_unexpected(filled.error());
    auto rehashed = co_await rehash_changed();
    if (!rehashed) co_return make_unexpected(rehashed.error());
    auto back = co_await write_facts(diff_.reappeared, true, report_.cleared_missing);
    if (!back) co_return make_unexpected(back.error());
    auto returned = co_await rehash_returned();
    if (!returned) co_return make_unexpected(returned.error());
    std::vector<Candidate> candidates;
    candidates.reserve(diff_.new_files.size() + changed_content_.size());
    for (const std::size_t entry : diff_.new_files) candidates.push_back(Candidate{listing_.entries[entry].rel, {}});
    for (Candidate& changed : changed_content_) candidates.push_back(std::move(changed));
    context_.send(reconcile_events::Started{gone_.size() + candidates.size()});
    auto handled = co_await new_files(std::move(candidates));
    if (!handled) co_return make_unexpected(handled.error());
    std::optional<std::string_view> stop;
    if (context_.cancel_requested()) {
      stop = kReconcileCancelledReason;
    } else {
      const bool answered = co_await share_link_probe(library_);
      if (!answered) stop = kReconcileFolderSilentReason;
    }
    if (stop) {
      report_.cancelled = true;
      report_.stop_reason = std::string(*stop);
      co_return report_;
    }
    auto marked = co_await mark_missing();
    if (!marked) co_return make_unexpected(marked.error());
    co_return report_;
  }

 private:
  // The file as it is now, or none when its path is refused (counted and logged).
  std::optional<StoredFile> look(const std::string& rel) {
    auto file = resolver_.resolve(rel, false);
    if (file) return std::move(*file);
    refused(rel, file.error());
    return std::nullopt;
  }

  void refused(const std::string& rel, PathRefusal refusal) {
    log_refused_stored_path(rel, refusal);
    report_.count_failure(rel, std::string(path_refusal_text(refusal)));
  }

  // A file that could not be hashed is left for a later run.
  std::optional<HashedFile> settle_hash(const std::string& rel, Result<HashedFile, HashFailure> hashed) {
    if (hashed) return std::move(*hashed);
    if (hashed.error().refusal) {
      refused(rel, *hashed.error().refusal);
    } else {
      report_.count_failure(rel, "hash failed: " + hashed.error().text);
    }
    return std::nullopt;
  }

  // Writes what the disk says of each row's file, counting every row written; `clear_missing` also
  // takes the rows out of the missing state. The files are looked at and the rows written on the
  // blocking pool: on a first reconcile that is every file of the library, and a runtime thread
  // held that long kept other commands' answers waiting.
  asio::awaitable<Status<LibraryError>> write_facts(const std::vector<ReconcileDiff::RowAtEntry>& rows,
                                                    bool clear_missing, std::uint64_t& count) {
    if (rows.empty()) co_return Status<LibraryError>{};
    std::vector<std::pair<std::string, std::string>> wanted;  // id, stored path
    wanted.reserve(rows.size());
    for (const auto& [row, entry] : rows) wanted.emplace_back(rows_[row].id, rows_[row].original_path);
    auto job = [pool = library_.pool, resolver = resolver_, wanted = std::move(wanted), clear_missing] {
      FactsWritten outcome;
      std::vector<AssetFileFacts> found;
      for (const auto& [id, rel] : wanted) {
        auto file = resolver.resolve(rel, false);
        if (file) {
          found.push_back(AssetFileFacts{id, std::move(*file)});
        } else {
          outcome.refused.emplace_back(rel, file.error());
        }
      }
      outcome.written = asset_file_facts_write(pool, found, clear_missing);
      outcome.count = found.size();
      return outcome;
    };
    auto done = co_await run_blocking(std::move(job));
    if (!done) co_return make_unexpected(blocking_failed(library_.root, done.error()));
    for (const auto& [rel, refusal] : done->refused) refused(rel, refusal);
    if (!done->written) co_return done->written;
    count += done->count;
    co_return Status<LibraryError>{};
  }

  asio::awaitable<Status<LibraryError>> rehash_changed() {
    for (const auto& [row_index, entry] : diff_.changed) {
      const AssetFileRow& row = rows_[row_index];
      auto hashed = settle_hash(row.original_path, co_await stored_file_hash(resolver_, row.original_path, false));
      if (!hashed) continue;
      if (row.original_hash == hashed->hash) {
        // Only touched.
        if (auto written = asset_file_facts_write(library_.pool, {AssetFileFacts{row.id, hashed->file}}, false); !written) co_return written;
        ++report_.unchanged;
        continue;
      }
      // Other content at the row's path: indexed like any new file, and the row is gone from
      // here unless its content turns up elsewhere.
      changed_content_.push_back(Candidate{row.original_path, std::move(*hashed)});
      gone_.push_back(row_index);
      replaced_.insert(row.id);
    }
    co_return Status<LibraryError>{};
  }

  // A file back at a path whose rows are all missing, but not with any one's size and time: only
  // its content tells whether it is one of them.
  asio::awaitable<Status<LibraryError>> rehash_returned() {
    for (const ReconcileDiff::Returned& returned : diff_.returned) {
      const std::string& rel = listing_.entries[returned.entry].rel;
      auto hashed = settle_hash(rel, co_await stored_file_hash(resolver_, rel, false));
      if (!hashed) continue;
      const auto same = std::find_if(returned.rows.begin(), returned.rows.end(),
                                     [&](std::size_t row) { return rows_[row].original_hash == hashed->hash; });
      if (same == returned.rows.end()) {
        changed_content_.push_back(Candidate{rel, std::move(*hashed)});
        continue;
      }
      if (auto written = asset_file_facts_write(library_.pool, {AssetFileFacts{rows_[*same].id, hashed->file}}, true); !written) {
        co_return written;
      }
      ++report_.cleared_missing;
    }
    co_return Status<LibraryError>{};
  }

  asio::awaitable<Status<LibraryError>> new_files(std::vector<Candidate> candidates) {
    const std::shared_ptr<const ImportEnv> env = context_.import_env();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (context_.cancel_requested()) break;
      Candidate& candidate = candidates[i];
      if (!candidate.hashed) {
        candidate.hashed = settle_hash(candidate.rel, co_await stored_file_hash(resolver_, candidate.rel, false));
      }
      if (candidate.hashed) {
        auto owner = reconcile_find_by_hash(library_.pool, candidate.hashed->hash);
        if (!owner) co_return make_unexpected(owner.error());
        if (*owner) {
          const bool old_present = owner_file_present(**owner);
          auto applied = reconcile_apply_hash_match(library_, **owner, old_present, candidate.rel,
                                                    candidate.hashed->file, claimed_, report_);
          if (!applied) co_return applied;
        } else {
          auto indexed = co_await reconcile_index_new_file(
              reconcile_import_candidate(*candidate.hashed, candidate.rel), candidate.rel,
              context_.library, env, report_);
          if (!indexed) co_return indexed;
        }
      }
      context_.send(reconcile_events::Progress{i + 1});
    }
    co_return Status<LibraryError>{};
  }

  // Whether the content's own row still has its file where it says.
  bool owner_file_present(const HashOwner& owner) {
    if (replaced_.contains(owner.id)) return false;  // its path holds other content now
    if (diff_.listed.contains(owner.original_path)) return true;
    // Unknown this run: better to leave it where it is.
    if (path_in_any_folder(owner.original_path, listing_.unreadable)) return true;
    if (!folders_ || path_in_any_folder(owner.original_path, *folders_)) return false;
    const auto file = resolver_.resolve(owner.original_path, false);
    return file && file->regular;
  }

  asio::awaitable<Status<LibraryError>> mark_missing() {
    const std::int64_t now = std::max<std::int64_t>(library_.clock->now(), 0);
    std::vector<std::string> ids;
    for (const std::size_t row : gone_) {
      if (rows_[row].missing_since || claimed_.contains(rows_[row].id)) continue;
      ids.push_back(rows_[row].id);
    }
    if (ids.empty()) co_return Status<LibraryError>{};
    auto job = [pool = library_.pool, ids = std::move(ids), now] { return asset_mark_missing(pool, ids, now); };
    auto marked = co_await run_blocking(std::move(job));
    if (!marked) co_return make_unexpected(blocking_failed(library_.root, marked.error()));
    if (!*marked) co_return make_unexpected(marked->error());
    report_.marked_missing += **marked;
    co_return Status<LibraryError>{};
  }

  const ReconcileContext& context_;
  Library& library_;
  std::vector<AssetFileRow> rows_;
  DiskListing listing_;
  std::optional<std::vector<ReconcileFolder>> folders_;
  ReconcileDiff diff_;
  StoredPathResolver resolver_;
  ReconcileReport report_;
  std::vector<std::size_t> gone_;
  std::vector<Candidate> changed_content_;
  std::unordered_set<std::string> replaced_;  // rows whose path was found holding other content
  ClaimedRows claimed_;
};

}  // namespace

asio::awaitable<Result<ReconcileReport, LibraryError>> reconcile_entries(
    const ReconcileContext& context, std::vector<AssetFileRow> rows, DiskListing listing,
    std::optional<std::vector<ReconcileFolder>> folders) {
  EntriesRun run(context, std::move(rows), std::move(listing), std::move(folders));
  co_return co_await run.run();
}

}  // namespace quillory
