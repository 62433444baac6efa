#pragma once
// The adopt module turns an existing folder into a library: the checks a folder must pass, then
// its files catalogued in place or reorganised through the import's job. It uses library and
// import.
//
// Adopting a folder that has just become a library: every file below it catalogued where it is,
// or moved into the import's dated layout inside it, through the import's own job (messages,
// bounded concurrency, cancellation, albums per source folder).
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/import/import_job.h"
#include "core/import/import_plan.h"
#include "core/library/library_error.h"

namespace quillory {

// How adopting a folder uses the import plan: the folder's own files get no album, and each
// file stays where it is or moves, inside the folder, to where the plan puts it.
enum class AdoptMode { IndexInPlace, Reorganize };
// The wire names, in member order.
inline constexpr std::array<std::string_view, 2> kAdoptModeNames = {"index_in_place", "reorganize"};

// Removes the album name of every group whose files all lie directly in `folder`.
void plan_clear_root_albums(ImportPlan& plan, const std::filesystem::path& folder);

struct AdoptItems {
  std::vector<ImportJobItem> items;
  std::set<std::filesystem::path> moved_from;  // the folders that files are moved out of
};

// In place for IndexInPlace; for Reorganize a move to the planned destination, except for a
// file that already lies there. Never a copy.
AdoptItems adopt_items(const ImportPlan& plan, const std::filesystem::path& library_root, AdoptMode mode);

// After a reorganising adoption: the folders whose files were all moved away are removed, and
// so is each parent that held nothing else, up to the adopted folder, which stays. A folder that
// was empty before, or still holds anything (a hidden file, a link, a file that did not move),
// stays as it is.
// Blocking; errors are ignored (the folder then stays).
void remove_emptied_folders(const std::filesystem::path& adopted, const std::set<std::filesystem::path>& moved_from);

// What a folder must be before it can become a library: a real, readable folder of its own,
// neither holding a library already (at its top or anywhere below) nor lying inside one. A
// refused folder is left exactly as it was.
// Blocking: looks at the folder's ancestors and walks its sub-folders. The error is a sentence
// beginning "cannot adopt " and the path.
Status<std::string> adopt_folder_check(const std::filesystem::path& folder);

// `job.library` is the new library; its root is the adopted folder. ShareUnreachable, sending
// nothing, when the folder does not answer. After a reorganisation that was not cancelled, the
// folders it emptied are removed before `finished` is sent.
asio::awaitable<Result<ImportStats, LibraryError>> adopt_folder(ImportJob job, AdoptMode mode);

}  // namespace quillory
