#pragma once
// Brings every file of a model set onto disk: files already there with the right digest are
// kept, the others fetched into ".part" files, verified against their SHA-256 digests and
// moved into place, and the inference runtime installed from its archive. Blocking: it runs on
// a blocking thread of the command that asked for it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "core/base/result.h"
#include "mlrt/model_catalogue.h"

namespace quillory {

// The progress messages of a model download and the error that ends one.
//
// Why a download stopped; the order is the code's number.
enum class DownloadFailureCode : std::uint8_t { Network, Checksum, Disk, Cancelled };

// The download of one feature's set of files.
struct DownloadEvent {
  struct Started {
    std::uint64_t files;
    std::uint64_t total_bytes;
  };
  struct Progress {
    std::string file;
    std::uint64_t downloaded_bytes;
    std::uint64_t total_bytes;
  };
  struct FileDone {
    std::string file;
    bool skipped;  // already in place, not fetched
  };
  struct Failed {
    std::string file;
    DownloadFailureCode code;
    std::string message;
  };
  struct Finished {};
  std::variant<Started, Progress, FileDone, Failed, Finished> value;
};

// Why a download stopped, with the file being worked on (empty when none was reached).
struct DownloadError {
  std::string file;
  std::string message;
  DownloadFailureCode code = DownloadFailureCode::Network;
};

// Where a download hands its messages, in order, on the downloading thread.
using DownloadEventSink = std::function<void(const DownloadEvent&)>;

// How long a connection may take to open, and how long it may deliver less than a byte a
// second before it is given up (both reported as network errors).
struct DownloadLimits {
  std::chrono::seconds connect{30};
  std::chrono::seconds stall{60};
};

// Sends started, one file_done per file, finished; or failed (never for a cancellation) before
// it returns the error. Two downloads of one file in this process take turns, so neither
// truncates the other's ".part" file; the second then finds the file in place.
Status<DownloadError> download_model_set(const ModelSet& set, const DownloadEventSink& sink,
                                         const std::atomic<bool>& cancel, const DownloadLimits& limits = {});

}  // namespace quillory
