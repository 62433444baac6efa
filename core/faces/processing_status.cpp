/*
 * Turns the progress record into JSON and back, and keeps it under one device setting. Writing
 * produces the object form, while reading also takes an array form of the status and of its phase.
 * Parsing is all or nothing: a fault in either the phase or the last run gives the default for
 * both. Changing the phase alone means reading the stored record, replacing that part and storing
 * the whole again.
 */
#include "core/faces/processing_status.h"

#include <array>
#include <limits>
#include <string_view>

namespace quillory::faces {

namespace {

// Indexed by the value of Kind in both directions, so the order must match the enum: Idle is 3 and
// reads "idle".
constexpr std::array<std::string_view, 4> kPhaseNames = {"not_started", "scanning", "clustering", "idle"};

// The kinds that carry done and total. Writer and parser both ask here, so they agree on when the
// two numbers are present.
bool counted(ProcessingPhase::Kind kind) {
  return kind == ProcessingPhase::Kind::Scanning || kind == ProcessingPhase::Kind::Clustering;
}

std::optional<ProcessingPhase::Kind> phase_kind(const Json& name) {
  if (!name.is_string()) return std::nullopt;
  for (std::size_t i = 0; i < kPhaseNames.size(); ++i) {
    if (name.get_ref<const std::string&>() == kPhaseNames[i]) return static_cast<ProcessingPhase::Kind>(i);
  }
  return std::nullopt;
}

// A whole number from 0 to 4294967295, whether the JSON value holds it as signed or unsigned. -1,
// 4294967296 and 5.0 give none, instead of being wrapped or rounded.
std::optional<std::uint32_t> count_of(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(n);
    return std::nullopt;
  }
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
      value.get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<std::uint32_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

// As an object, {"phase":"scanning","done":3,"total":10}; as an array, ["scanning",3,10]. The
// array's length must fit its kind, so ["idle"] is read but ["idle",0,0] is refused, whereas an
// object's surplus keys are ignored.
std::optional<ProcessingPhase> phase_parse(const Json& value) {
  std::optional<ProcessingPhase::Kind> kind;
  const Json* done = nullptr;
  const Json* total = nullptr;
  if (value.is_object()) {
    // Looked up before indexing, because [] on a constant object must not be given a key that is
    // absent.
    if (!value.contains("phase")) return std::nullopt;
    kind = phase_kind(value["phase"]);
    if (value.contains("done")) done = &value["done"];
    if (value.contains("total")) total = &value["total"];
  } else if (value.is_array() && !value.empty()) {
    kind = phase_kind(value[0]);
    if (!kind) return std::nullopt;
    const std::size_t expected = counted(*kind) ? 3 : 1;
    if (value.size() != expected) return std::nullopt;
    if (expected == 3) {
      done = &value[1];
      total = &value[2];
    }
  }
  // Reached without a kind for an unknown name in an object, an empty array, or a value that is
  // neither object nor array.
  if (!kind) return std::nullopt;
  ProcessingPhase phase{*kind, 0, 0};
  if (counted(*kind)) {
    if (done == nullptr || total == nullptr) return std::nullopt;
    const auto d = count_of(*done);
    const auto t = count_of(*total);
    if (!d || !t) return std::nullopt;
    phase.done = *d;
    phase.total = *t;
  }
  return phase;
}

// Absent or null: no last run (the outer none); a signed 64-bit integer; anything else fails.
std::optional<std::optional<std::int64_t>> last_run_parse(const Json* value) {
  // An empty value inside a filled outer one: null is accepted as "no last run", while an empty
  // outer value tells the caller that parsing failed.
  if (value == nullptr || value->is_null()) return std::optional<std::int64_t>{};
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    // Beyond the signed range the cast below would turn the number negative.
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return std::optional<std::int64_t>(static_cast<std::int64_t>(n));
  }
  if (value->is_number_integer()) return std::optional<std::int64_t>(value->get<std::int64_t>());
  return std::nullopt;
}

}  // namespace

Json processing_status_json(const ProcessingStatus& status) {
  Json phase = Json::object();
  phase["phase"] = kPhaseNames[static_cast<std::size_t>(status.phase.kind)];
  // For the other kinds the two keys are left out, and the parser then leaves both numbers at 0.
  if (counted(status.phase.kind)) {
    phase["done"] = status.phase.done;
    phase["total"] = status.phase.total;
  }
  Json json = Json::object();
  json["phase"] = std::move(phase);
  json["last_run_unix_ms"] = status.last_run_unix_ms ? Json(*status.last_run_unix_ms) : Json(nullptr);
  return json;
}

// The object form may lack the last run; the array form needs exactly two elements, phase first.
// {"phase":{"phase":"idle"},"last_run_unix_ms":"x"} gives the default, not idle, because the bad
// last run discards the phase too.
ProcessingStatus processing_status_parse(const Json& value) {
  const Json* phase = nullptr;
  const Json* last_run = nullptr;
  if (value.is_object()) {
    if (!value.contains("phase")) return {};
    phase = &value["phase"];
    if (value.contains("last_run_unix_ms")) last_run = &value["last_run_unix_ms"];
  } else if (value.is_array() && value.size() == 2) {
    phase = &value[0];
    last_run = &value[1];
  } else {
    return {};
  }
  const auto parsed_phase = phase_parse(*phase);
  const auto parsed_last_run = last_run_parse(last_run);
  if (!parsed_phase || !parsed_last_run) return {};
  return {*parsed_phase, *parsed_last_run};
}

ProcessingStatus face_processing_status_read(const Library& library) {
  const std::optional<Json> stored = device_setting_get(*library.device_settings, kFacesProcessingKey);
  return stored ? processing_status_parse(*stored) : ProcessingStatus{};
}

Status<LibraryError> face_processing_status_store(const Library& library, const ProcessingStatus& status) {
  return device_setting_set(*library.device_settings, kFacesProcessingKey, processing_status_json(status));
}

// If the stored record is absent or malformed, it reads as the default, so the new phase is stored
// with no last run.
Status<LibraryError> face_processing_status_write(const Library& library, const ProcessingPhase& phase) {
  ProcessingStatus status = face_processing_status_read(library);
  status.phase = phase;
  return face_processing_status_store(library, status);
}

}  // namespace quillory::faces
