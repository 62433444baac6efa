#pragma once
// One HTTP GET of a model file into its ".part" file, with progress and cancellation. Blocking:
// it runs on the downloading thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/base/result.h"
#include "mlrt/download_event.h"

namespace quillory {

// How long a connection may take to open, and how long it may deliver less than a byte a
// second before it is given up (both reported as network errors).
struct DownloadLimits {
  std::chrono::seconds connect{30};
  std::chrono::seconds stall{60};
};

struct FetchRequest {
  std::string url;   // as requested, after the override
  std::string file;  // the name progress and failures report
  std::uint64_t catalogued_size = 0;
  std::filesystem::path part;
  DownloadLimits limits;
};

// Writes the body into `part` (created, truncating, once the answer is a success) and sends one
// progress message per chunk. The cancel flag is looked at after every chunk and at least once
// a second while the connection is idle. Any failure removes the ".part" file. A body larger
// than the catalogued size, or than the length the answer states, is refused as not the
// published file.
Status<DownloadError> model_fetch_to_part(const FetchRequest& request, const std::atomic<bool>& cancel,
                                          const DownloadEventSink& sink);

// Deletes a file; one that is not there is no error; other failures are only logged.
void remove_partial_download(const std::filesystem::path& path);

}  // namespace quillory
