#pragma once
// What a reconcile does with a file whose content the catalogue already knows: find the row
// that holds the content, and move that row to the file, restore it from the trash, or leave it
// where it is.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/db/pool.h"
#include "core/library/library.h"
#include "core/library/library_error.h"
#include "core/reconcile/reconcile_report.h"
#include "core/reconcile/stored_path.h"

namespace quillory {

struct HashOwner {
  std::string id;
  std::string original_path;
  std::optional<std::int64_t> missing_since;
  bool trashed = false;
};

// Trashed rows are found too.
Result<std::optional<HashOwner>, LibraryError> reconcile_find_by_hash(const db::Pool& pool, const ContentHash& hash);

// The row now points at `new_rel`, with the file's name, time and size (a size that could not
// be read keeps the stored one), and is no longer missing; its full-text file name follows.
// Not journaled: every computer finds a move with its own reconcile.
Status<LibraryError> reconcile_repoint_asset(const Library& library, const std::string& id, const std::string& new_rel,
                                             const StoredFile& file);

// The rows a run repointed or restored; none of them is marked missing by that run.
using ClaimedRows = std::unordered_set<std::string>;

// `old_present`: a file still lies at the owner's own path. A trashed owner whose file is gone
// comes back at the new path (restored, through the journal, so the other computers restore it
// as well); a live owner that is missing or whose file is gone moves there (repointed); when
// its own file is still there the new file is another copy, and nothing changes.
Status<LibraryError> reconcile_apply_hash_match(const Library& library, const HashOwner& owner, bool old_present,
                                                const std::string& new_rel, const StoredFile& file,
                                                ClaimedRows& claimed, ReconcileReport& report);

}  // namespace quillory
