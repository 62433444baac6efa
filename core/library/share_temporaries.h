#pragma once
// The temporary names of files that this program writes in a library folder before moving them
// into place: the final name, ".tmp-", the writing computer's id, "-" and a new UUID. The id
// tells a computer's own leftovers (of a build the share failed, of a program that was killed)
// from another computer's files still being written, which no sweep may touch.
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/uuid.h"

namespace quillory {

// The computer whose id the temporary names carry: the one that opened a library last (names
// made before any open carry the nil UUID, which no sweep takes for its own).
void share_temporaries_set_computer(const Uuid& computer);
Uuid share_temporaries_computer();
std::string share_temporary_name(std::string_view final_name);

// How old a temporary file must be before its computer's sweep removes it: longer than any write
// of this program lasts (a proxy build stops at 15 minutes), with room for a share whose clock
// runs apart from this computer's.
inline constexpr std::chrono::hours kShareTemporaryAge{1};

// What a sweep takes: `computer`'s temporary files last modified before `before` (now less
// kShareTemporaryAge). The nil computer owns no name.
struct ShareTemporarySweep {
  Uuid computer;
  std::chrono::system_clock::time_point before;
};
ShareTemporarySweep share_temporary_sweep_at(const Uuid& computer, std::chrono::system_clock::time_point now);
// Whether `name` is a temporary name of the sweep's computer.
bool share_temporary_owned(const ShareTemporarySweep& sweep, std::string_view name);
// Removes the entry `name` of the opened folder `folder`, whose lstat is `info`, when it is a
// regular file with a name the sweep owns, older than its limit. Whether it removed it.
bool share_temporary_remove_stale(const ShareTemporarySweep& sweep, int folder, const char* name, const struct stat& info);

// Removes `computer`'s temporary files in the library's ".quillory" folder (its sub-folders
// included, reached without following a link) last modified before `now` - kShareTemporaryAge.
// Other names, other computers' temporaries and anything that cannot be read stay. The number of
// files removed.
std::uint64_t share_temporaries_sweep(const std::filesystem::path& root, const Uuid& computer,
                                      std::chrono::system_clock::time_point now);

}  // namespace quillory
