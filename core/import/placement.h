#pragma once
// Putting an imported file into the library: copied, moved or left in place, never over an
// existing file, and undone when a later step for that file fails.
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/io_error.h"
#include "core/base/result.h"

namespace quillory {

namespace placements {
struct Copy {
  std::string rel;  // destination relative to the library root
};
struct Move {
  std::string rel;
};
struct InPlace {};
}  // namespace placements
using Placement = std::variant<placements::Copy, placements::Move, placements::InPlace>;

struct Placed {
  std::string rel;  // as the catalogue stores it
  std::filesystem::path source;
};

// Temporary files of a copy in progress begin with this; the walks never look at dot names.
inline constexpr std::string_view kImportTempPrefix = ".quillory-import-";

// Whether the file already lies at its destination (relative to the library root), compared
// piece by piece; such a file is catalogued in place, never copied onto itself.
bool placed_already(const std::filesystem::path& library_root, const std::filesystem::path& source,
                    const std::string& destination_rel);

// "copy failed: ", "move failed: " or "relativize failed: " and the cause.
Result<Placed, std::string> place_file(const Placement& placement, const std::filesystem::path& library_root,
                                       const std::filesystem::path& source);

// Deletes a copy, moves a moved file back; logs what it cannot undo.
void placement_rollback(const Placement& placement, const Placed& placed, const std::filesystem::path& library_root);

// Copies into a temporary file beside the destination, flushes it, gives it the source's
// modification time and then publishes it under the destination name without replacing
// anything there: the destination name never holds a partial file. Missing parent folders are
// created.
Status<IoError> copy_preserving_mtime(const std::filesystem::path& source, const std::filesystem::path& destination);

// A hard link and a delete on one volume; a copy and a delete across volumes, whose copy is
// removed again when the source cannot be deleted. Never replaces the destination.
Status<IoError> move_file(const std::filesystem::path& source, const std::filesystem::path& destination);

// Removes the temporaries that interrupted imports left in a folder; one whose copy is still
// being written (its writer holds a lock on it) stays.
void remove_stale_import_temporaries(const std::filesystem::path& folder);

}  // namespace quillory
