#include "core/library/library.h"

#include <utility>

#include "core/library/library_paths.h"

namespace quillory {

Library::Library(std::filesystem::path root_path, bool offline, db::Pool catalogue, Manifest library_manifest,
                 DeviceIdentity device, std::shared_ptr<const Clock> library_clock, CatalogLockHold lock)
    : root(std::move(root_path)),
      opened_offline(offline),
      pool(std::move(catalogue)),
      manifest(library_manifest),
      identity(std::move(device)),
      share_link(library_clock, offline ? LinkState::Unanswered : LinkState::Online),
      clock(std::move(library_clock)),
      repairs_pending(offline),
      catalog_lock(std::move(lock)) {}

std::filesystem::path catalog_db_path(const Library& library) { return library.pool.connection_settings().file; }

asio::awaitable<bool> share_link_probe(const Library& library) {
  std::function<bool()> read = [dot = dot_dir(library.root), uuid = library.manifest.library_uuid] {
    auto manifest = manifest_read(dot);
    return manifest && manifest->library_uuid == uuid;
  };
  co_return co_await library.share_link.probe(std::move(read));
}

void share_link_mark_unanswered(Library& library) {
  if (library.share_link.mark_unanswered()) library.repairs_pending = false;
  // Machine-learning work needs the folder; a busy registry is left for the next mark.
  ml_jobs_try_stop(*library.ml_jobs);
}

void share_link_mark_answered(Library& library, bool caught_up) { library.share_link.mark_answered(caught_up); }

LinkState share_link_state(const Library& library) { return library.share_link.state(); }

namespace {

asio::awaitable<bool> share_check_once(std::shared_ptr<Library> library) {
  asio::awaitable<bool> probing = share_link_probe(*library);
  const bool answered = co_await std::move(probing);
  if (answered) co_return true;
  asio::awaitable<void> stopping = ml_jobs_stop(library->ml_jobs);
  co_await std::move(stopping);
  co_return false;
}

}  // namespace

MlLeaseOwner ml_lease_owner(const Library& library) {
  return MlLeaseOwner{library.root, library.identity, library.clock};
}

asio::awaitable<Result<MlAdmission, LibraryError>> ml_lease_acquire(const Library& library,
                                                                    CancelFlag cancel) {
  return ml_lease_acquire(library.ml_jobs, ml_lease_owner(library), std::move(cancel));
}

asio::awaitable<Result<std::optional<LeaseHolder>, LibraryError>> ml_lease_holder(const Library& library) {
  return ml_lease_holder(ml_lease_owner(library));
}

MlShareCheck ml_share_check(std::shared_ptr<Library> library) {
  return [library = std::move(library)] { return share_check_once(library); };
}

}  // namespace quillory
