#pragma once
// The root claim: the catalogue records which folder it belongs to, and a folder that turns out
// to be a copy of a library that still exists elsewhere gets an identity of its own (a new
// library UUID, a new catalogue and a new device id for this computer).
// These calls block on file and database work.
#include <filesystem>
#include <optional>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/library/device_context.h"
#include "core/library/library_error.h"
#include "core/library/manifest.h"

namespace quillory {

struct RootClaim {
  DeviceIdentity identity;
  db::Pool pool;      // a new one for a copied folder
  Manifest manifest;  // a new one for a copied folder
};

// Whether the root folder can be touched. An unanswering root (a library opened offline) is
// never read or written: a stored root that differs is then taken as the same library and left
// recorded as it is, to be judged at the next open that reaches the folder.
enum class RootAccess { Reachable, Unanswering };

Result<RootClaim, LibraryError> root_claim(db::Pool pool, const std::filesystem::path& root,
                                           const DeviceContext& context, Manifest manifest,
                                           RootAccess access = RootAccess::Reachable);

// Inserts row 1 of library_root or replaces its path and device id (Database).
Status<LibraryError> root_claim_store(const db::Pool& pool, const std::filesystem::path& root,
                                      const std::optional<Uuid>& device_id);

// True when `current` is a copy of the library that still lies at `stored`: the stored place
// holds the same library and a probe file made in the current folder is not visible there.
bool folder_is_copy(const std::filesystem::path& stored, const std::filesystem::path& current,
                    const Uuid& library_uuid);

// Paths compared component by component: repeated separators, "." components and a trailing
// separator make no difference; nothing is resolved on disk.
bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace quillory
