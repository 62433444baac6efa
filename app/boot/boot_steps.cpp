#include "app/boot/boot_steps.h"

#include <algorithm>

namespace quillory {

namespace {

constexpr std::array<std::string_view, kBootStepCount> kStepMessageNames = {
    "Starting", "OpenLibrary", "MigrateDatabase", "RepairDetails", "LoadLibraryData"};
constexpr std::array<std::string_view, 5> kFailureNames = {"main_window_unresponsive", "library_open_failed",
                                                           "migration_failed", "load_failed", "library_in_use"};
constexpr std::array<std::string_view, 4> kOutcomeNames = {"in_progress", "ready", "failed", "handed_over"};
constexpr std::array<std::string_view, 5> kKindNames = {"pending", "running", "done", "skipped", "failed"};

std::string failure_list() {
  std::string list;
  for (std::string_view name : kFailureNames) {
    if (!list.empty()) list += ", ";
    list += "`" + std::string(name) + "`";
  }
  return list;
}

Json step_state_json(const StepState& state) {
  Json json = Json::object();
  json["kind"] = kKindNames[static_cast<std::size_t>(state.kind)];
  if (state.is(StepState::Kind::Failed)) json["failure"] = boot_failure_text(state.failure);
  return json;
}

}  // namespace

std::string_view boot_step_message_name(BootStep step) {
  return kStepMessageNames[static_cast<std::size_t>(step)];
}

std::string_view boot_failure_text(BootFailure failure) {
  return kFailureNames[static_cast<std::size_t>(failure)];
}

std::optional<BootFailure> boot_failure_parse(std::string_view text) {
  const auto it = std::find(kFailureNames.begin(), kFailureNames.end(), text);
  if (it == kFailureNames.end()) return std::nullopt;
  return static_cast<BootFailure>(it - kFailureNames.begin());
}

std::string_view boot_outcome_text(BootOutcome outcome) {
  return kOutcomeNames[static_cast<std::size_t>(outcome)];
}

BootOutcome boot_outcome_of(const std::array<StepState, kBootStepCount>& steps, bool handed_over) {
  if (handed_over) return BootOutcome::HandedOver;
  if (std::any_of(steps.begin(), steps.end(), [](const StepState& s) { return s.is(StepState::Kind::Failed); })) {
    return BootOutcome::Failed;
  }
  if (std::all_of(steps.begin(), steps.end(), [](const StepState& s) { return s.settled(); })) {
    return BootOutcome::Ready;
  }
  return BootOutcome::InProgress;
}

Json boot_snapshot_json(const BootSnapshot& snapshot) {
  Json steps = Json::array();
  for (std::size_t i = 0; i < kBootStepCount; ++i) {
    Json entry = Json::object();
    entry["step"] = kBootStepNames[i];
    entry["state"] = step_state_json(snapshot.steps[i]);
    steps.push_back(std::move(entry));
  }
  Json json = Json::object();
  json["steps"] = std::move(steps);
  json["outcome"] = boot_outcome_text(snapshot.outcome);
  return json;
}

Result<StepReport, std::string> step_report_parse(const Json& value) {
  if (!value.is_object()) return make_unexpected(std::string("expected an object tagged by \"kind\""));
  const auto kind = value.find("kind");
  if (kind == value.end() || !kind->is_string()) {
    return make_unexpected(std::string("missing the string member \"kind\""));
  }
  const std::string& name = kind->get_ref<const std::string&>();
  if (name == "done") return StepReport{true, BootFailure::LoadFailed};
  if (name != "failed") {
    return make_unexpected("unknown variant `" + name + "`, expected `done` or `failed`");
  }
  const auto failure = value.find("failure");
  if (failure == value.end()) return make_unexpected(std::string("missing field `failure`"));
  const std::optional<BootFailure> parsed =
      failure->is_string() ? boot_failure_parse(failure->get_ref<const std::string&>()) : std::nullopt;
  if (!parsed) return make_unexpected("unknown `failure`, expected one of " + failure_list());
  return StepReport{false, *parsed};
}

}  // namespace quillory
