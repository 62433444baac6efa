#pragma once
// Brings every file of a model set onto disk: files already there with the right digest are
// kept, the others fetched into ".part" files, verified against their SHA-256 digests and
// moved into place, and the inference runtime installed from its archive. Blocking: it runs on
// a blocking thread of the command that asked for it.
#include <atomic>
#include <filesystem>

#include "core/base/result.h"
#include "mlrt/download_event.h"
#include "mlrt/model_fetch.h"
#include "mlrt/model_catalogue.h"

namespace quillory {

// Sends started, one file_done per file, finished; or failed (never for a cancellation) before
// it returns the error. Two downloads of one file in this process take turns, so neither
// truncates the other's ".part" file; the second then finds the file in place.
Status<DownloadError> download_model_set(const ModelSet& set, const DownloadEventSink& sink,
                                         const std::atomic<bool>& cancel, const DownloadLimits& limits = {});

// Verifies the temporary file against the digest and renames it to the target; every failure
// removes the temporary file.
Status<DownloadError> download_verify_install(const std::filesystem::path& part, const std::filesystem::path& target,
                                              const ModelSpec& spec);

}  // namespace quillory
