#pragma once
// The machine-learning lease of an open library: the registry it carries, this computer's
// identity in it and its clock, for the jobs that run on it.
#include <functional>
#include <memory>
#include <optional>

#include "core/compute/asio.h"
#include "core/library/ml_jobs.h"
#include "core/library/library.h"

namespace quillory {

MlLeaseOwner ml_lease_owner(const Library& library);

asio::awaitable<Result<MlAdmission, LibraryError>> ml_lease_acquire(const Library& library,
                                                                    CancelFlag cancel);
asio::awaitable<Result<std::optional<LeaseHolder>, LibraryError>> ml_lease_holder(const Library& library);

// For the scans, to tell a photo that fails to load from a library folder that went away: each
// call probes the folder (at most 5 s) and answers true when it answered; when it did not, the
// registered jobs are stopped first and the answer is false. The callable keeps the library.
using MlShareCheck = std::function<asio::awaitable<bool>()>;
MlShareCheck ml_share_check(std::shared_ptr<Library> library);

}  // namespace quillory
