#pragma once
// Where this computer's face pass stands, kept in the device setting "faces_processing" for the
// interface to poll; never journaled. Reading is lenient: anything malformed reads as the
// default (not started, no last run).
#include <cstdint>
#include <optional>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/library/library.h"
#include "core/library/library_error.h"

namespace quillory::faces {

inline constexpr std::string_view kFacesProcessingKey = "faces_processing";

struct ProcessingPhase {
  enum class Kind { NotStarted, Scanning, Clustering, Idle };
  Kind kind = Kind::NotStarted;
  std::uint32_t done = 0;  // Scanning and Clustering only
  std::uint32_t total = 0;

  static ProcessingPhase scanning(std::uint32_t done, std::uint32_t total) { return {Kind::Scanning, done, total}; }
  static ProcessingPhase idle() { return {Kind::Idle, 0, 0}; }
  bool operator==(const ProcessingPhase&) const = default;
};

struct ProcessingStatus {
  ProcessingPhase phase;
  std::optional<std::int64_t> last_run_unix_ms;
  bool operator==(const ProcessingStatus&) const = default;
};

// {"phase":{"phase":...[,"done","total"]},"last_run_unix_ms":...}
Json processing_status_json(const ProcessingStatus& status);
ProcessingStatus processing_status_parse(const Json& value);

ProcessingStatus face_processing_status_read(const Library& library);
Status<LibraryError> face_processing_status_store(const Library& library, const ProcessingStatus& status);
// Replaces the phase and keeps the stored last run.
Status<LibraryError> face_processing_status_write(const Library& library, const ProcessingPhase& phase);

}  // namespace quillory::faces
