#pragma once
// The stages of opening a library's catalogue one at a time (lock and connect, migrate, claim),
// so that the start-up can report each as a boot step. Blocking; run on blocking threads.
#include <filesystem>
#include <string>

#include "core/base/result.h"
#include "core/compute/task.h"
#include "core/library/catalog_lock.h"
#include "core/library/db/pool.h"
#include "core/library/device_context.h"
#include "core/library/library_error.h"
#include "core/library/library_open.h"
#include "core/library/manifest.h"
#include "core/library/root_claim.h"

namespace quillory {

inline constexpr std::string_view kNoLocalStore =
    "this computer's local data folder could not be found, so the library cannot open";

struct ConnectedCatalogue {
  CatalogLockHold lock;
  db::Pool pool;
};

// This process's lock on the catalogue, then its pool.
Result<ConnectedCatalogue, LibraryError> catalogue_stage_connect(const DeviceContext& context, const Uuid& library);

// The root claim; a copied folder's new catalogue gets its own lock.
Result<LibraryParts, LibraryError> catalogue_stage_claim(ConnectedCatalogue connected, const std::filesystem::path& root,
                                                         const DeviceContext& context, const Manifest& manifest,
                                                         RootAccess access);

// A blocking stage's own error text, or the text of why its thread failed.
template <class T>
Result<T, std::string> stage_settled(TaskResult<Result<T, LibraryError>> ran) {
  if (!ran) return make_unexpected(ran.error().text());
  if (!*ran) return make_unexpected(ran->error().message());
  return std::move(**ran);
}

inline Result<std::monostate, std::string> stage_settled(TaskResult<Status<LibraryError>> ran) {
  if (!ran) return make_unexpected(ran.error().text());
  if (!*ran) return make_unexpected(ran->error().message());
  return std::monostate{};
}

}  // namespace quillory
