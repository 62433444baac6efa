#pragma once
// The progress messages of a model download and the error that ends one.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace quillory {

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

}  // namespace quillory
