#include "core/library/ml_library.h"

#include <utility>

namespace quillory {
namespace {

asio::awaitable<bool> share_check_once(std::shared_ptr<Library> library) {
  asio::awaitable<bool> probing = share_link_probe(*library);
  if (co_await std::move(probing)) co_return true;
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
