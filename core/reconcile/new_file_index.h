#pragma once
// A file the catalogue does not know, indexed where it lies through the import pipeline.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/import/import_pipeline.h"
#include "core/reconcile/stored_path.h"
#include "core/library/library.h"
#include "core/reconcile/reconcile_report.h"

namespace quillory {

// In place, with the hash already computed, and, when the parent folder's name begins with a
// full date, noon UTC of that day as the capture time for a file without one of its own.
ImportCandidate reconcile_import_candidate(const HashedFile& hashed, std::string_view rel);

// Counts the pipeline's outcome: imported, restored or failed (named by `rel`, with its reason);
// a duplicate or a file that is no media counts nowhere. Only an error of the pipeline itself is
// returned.
asio::awaitable<Status<LibraryError>> reconcile_index_new_file(ImportCandidate candidate, std::string rel,
                                                               std::shared_ptr<const Library> library,
                                                               std::shared_ptr<const ImportEnv> env,
                                                               ReconcileReport& report);

}  // namespace quillory
