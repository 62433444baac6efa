#pragma once
// Adopting a folder that has just become a library: every file below it catalogued where it is,
// or moved into the import's dated layout inside it, through the import's own job (messages,
// bounded concurrency, cancellation, albums per source folder).
#include <cstdint>
#include <memory>

#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/adopt/adopt_plan.h"
#include "core/import/import_job.h"
#include "core/library/library_error.h"

namespace quillory {

// `job.library` is the new library; its root is the adopted folder. ShareUnreachable, sending
// nothing, when the folder does not answer. After a reorganisation that was not cancelled, the
// folders it emptied are removed before `finished` is sent.
asio::awaitable<Result<ImportStats, LibraryError>> adopt_folder(ImportJob job, AdoptMode mode);

}  // namespace quillory
