#pragma once
// The start-up steps, the states a step can be in and the snapshot the splash page receives
// after every change, with their JSON forms.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_io.h"
#include "core/base/result.h"

namespace quillory {

enum class BootStep : std::uint8_t { Starting, OpenLibrary, MigrateDatabase, RepairDetails, LoadLibraryData };
inline constexpr std::size_t kBootStepCount = 5;

// The wire names, in member order.
inline constexpr std::array<std::string_view, kBootStepCount> kBootStepNames = {
    "starting", "open_library", "migrate_database", "repair_details", "load_library_data"};

enum class BootFailure : std::uint8_t { MainWindowUnresponsive, LibraryOpenFailed, MigrationFailed, LoadFailed, LibraryInUse };

struct StepState {
  enum class Kind : std::uint8_t { Pending, Running, Done, Skipped, Failed };
  Kind kind = Kind::Pending;
  BootFailure failure = BootFailure::LibraryOpenFailed;  // Failed only

  static StepState failed(BootFailure why) { return {Kind::Failed, why}; }
  bool is(Kind k) const { return kind == k; }
  bool settled() const { return kind == Kind::Done || kind == Kind::Skipped; }
  bool operator==(const StepState&) const = default;
};

enum class BootOutcome : std::uint8_t { InProgress, Ready, Failed, HandedOver };

struct BootSnapshot {
  std::array<StepState, kBootStepCount> steps;
  BootOutcome outcome = BootOutcome::InProgress;

  const StepState& step(BootStep s) const { return steps[static_cast<std::size_t>(s)]; }
};

// What the interface may report for one of its own steps.
struct StepReport {
  bool done = true;
  BootFailure failure = BootFailure::LoadFailed;  // when not done
};

// The step's name in messages: "Starting", "OpenLibrary", ...
std::string_view boot_step_message_name(BootStep step);
std::string_view boot_failure_text(BootFailure failure);
std::optional<BootFailure> boot_failure_parse(std::string_view text);
std::string_view boot_outcome_text(BootOutcome outcome);

// Handed over wins over everything, then any failed step, then all settled.
BootOutcome boot_outcome_of(const std::array<StepState, kBootStepCount>& steps, bool handed_over);

// {"steps":[{"step":..,"state":{"kind":..[,"failure":..]}},..],"outcome":..}
Json boot_snapshot_json(const BootSnapshot& snapshot);

// {"kind":"done"} or {"kind":"failed","failure":<name>}; anything else is refused with the
// reason.
Result<StepReport, std::string> step_report_parse(const Json& value);

}  // namespace quillory
