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
#include <optional>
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
    std::uint16_t http_status = 0;  // the error status the server answered with; 0 when none
  };
  struct Finished {};
  std::variant<Started, Progress, FileDone, Failed, Finished> value;
};

// Why a download stopped, with the file being worked on (empty when none was reached).
struct DownloadError {
  std::string file;
  std::string message;
  DownloadFailureCode code = DownloadFailureCode::Network;
  // The error status the server answered with (a mirror without the file answers 404), so that
  // the interface can tell it from a server it could not reach; 0 when none.
  std::uint16_t http_status = 0;
};

// Where a download hands its messages, in order, on the downloading thread.
using DownloadEventSink = std::function<void(const DownloadEvent&)>;

// How long a connection may take to open, how long it may deliver less than a byte a second,
// and the average rate each file must keep from its start once the grace has passed, so that a
// mirror that trickles cannot keep a download going for ever: a file takes at most its
// catalogued size at that rate, or the grace (all reported as network errors).
struct DownloadLimits {
  std::chrono::seconds connect{30};
  std::chrono::seconds stall{60};
  std::chrono::seconds rate_grace{60};
  std::uint64_t min_average_bytes_per_second = 4096;
};

// Sends started, one file_done per file, finished; or failed (never for a cancellation) before
// it returns the error. Two downloads of one file in this process take turns, so neither
// truncates the other's ".part" file; the second then finds the file in place. `server` takes the
// built-in model server's place in every catalogued address (model_server_override); none asks
// the addresses as catalogued. Every file verified here is remembered with its digest, so that
// the status reads that follow need not hash it again.
Status<DownloadError> download_model_set(const ModelSet& set, const std::optional<std::string>& server,
                                         const DownloadEventSink& sink, const std::atomic<bool>& cancel,
                                         const DownloadLimits& limits = {});

}  // namespace quillory
