#pragma once
// Putting an imported file into the library: copied, moved or left in place, never over an
// existing file, and undone when a later step for that file fails. Every copy and move lands
// below the library folder that the import opened, never in whatever the library's path leads to
// later (a mount point whose share dropped).
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "platform/owned_fd.h"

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

// The library folder held open by an import from its start: placements are made below this very
// folder, and before each step that would leave a trace the import asks whether the library's
// path still leads to it. Neither the root nor anything above it is ever created.
class LibraryFolder {
 public:
  // The folder at `root` when it is one holding the library's ".quillory" folder; kind not
  // found when it is not (a share that is not mounted leaves an empty folder there).
  static Result<std::shared_ptr<const LibraryFolder>, IoError> open(const std::filesystem::path& root);

  const std::filesystem::path& root() const { return root_; }
  const platform::OwnedFd& fd() const { return fd_; }

  // Whether `root` still names this folder (the same device and inode, links followed as the
  // user's path is) and the folder still holds its ".quillory".
  bool still_at_its_path() const;

 private:
  LibraryFolder(std::filesystem::path root, platform::OwnedFd fd, dev_t device, ino_t inode)
      : root_(std::move(root)), fd_(std::move(fd)), device_(device), inode_(inode) {}

  std::filesystem::path root_;
  platform::OwnedFd fd_;
  dev_t device_;
  ino_t inode_;
};

struct Placed {
  std::string rel;  // as the catalogue stores it
  std::filesystem::path source;
  // Where a copied or moved file now lies (none for a file left in place): the undo acts in
  // this folder, wherever the library's path leads by then.
  std::shared_ptr<const platform::OwnedFd> folder;
  std::string name;
};

// Temporary files of a copy in progress begin with this (and carry the copying computer's id, as
// its temporary names do); the walks never list dot names.
inline constexpr std::string_view kImportTempPrefix = ".quillory-import";

// Whether the file already lies at its destination (relative to the library root), compared
// piece by piece; such a file is catalogued in place, never copied onto itself.
bool placed_already(const std::filesystem::path& library_root, const std::filesystem::path& source,
                    const std::string& destination_rel);

// "copy failed: ", "move failed: " or "relativize failed: " and the cause. A copy goes to a
// temporary file beside the destination, flushed and given the source's modification time, then
// published under the destination name without replacing anything there, so the name never
// holds a partial file. A move is a hard link and a delete on one volume, a copy and a delete
// across volumes (the copy removed again when the source cannot be deleted). The destination's
// missing folders are made below the held folder, never through a link.
Result<Placed, std::string> place_file(const Placement& placement, const LibraryFolder& library,
                                       const std::filesystem::path& source);

// The regular file at a copy's destination, bound to its folder below the held one as a
// placement of `source` would be; none when nothing regular is there. The import takes over a
// copy that an interrupted run of the same file published there.
std::optional<Placed> placed_earlier(const placements::Copy& copy, const LibraryFolder& library,
                                     const std::filesystem::path& source);

// Deletes a copy, moves a moved file back; logs what it cannot undo.
void placement_rollback(const Placement& placement, const Placed& placed, const std::filesystem::path& library_root);

// Removes the temporaries that interrupted imports left in a folder; one whose copy is still
// being written (its writer holds a lock on it) stays.
void remove_stale_import_temporaries(const std::filesystem::path& folder);

}  // namespace quillory
