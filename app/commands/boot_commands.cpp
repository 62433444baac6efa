#include "app/commands/boot_commands.h"

namespace quillory {

namespace {

// The report argument's own reading: a StepReport, or the argument error.
Result<StepReport, std::string> report_argument(const CommandCall& call) {
  Result<StepReport, std::string> report = step_report_parse(call.args.json("report"));
  if (!report) {
    return make_unexpected("invalid argument `report` of command `" + std::string(call.spec->name) +
                           "`: " + report.error());
  }
  return report;
}

}  // namespace

Result<BootState*, std::string> boot_state_required(const CommandCall& call) {
  if (!call.states.boot) {
    return make_unexpected("command `" + std::string(call.spec->name) +
                           "` needs the state `boot`, which is not registered");
  }
  return call.states.boot.get();
}

CommandOutcome boot_watch(const CommandCall& call) {
  Result<BootState*, std::string> boot = boot_state_required(call);
  if (!boot) return make_unexpected(boot.error());
  (*boot)->subscribe(call.args.channel("onEvent"));
  return Json(nullptr);
}

CommandOutcome boot_report(const CommandCall& call) {
  Result<BootState*, std::string> boot = boot_state_required(call);
  if (!boot) return make_unexpected(boot.error());
  Result<StepReport, std::string> report = report_argument(call);
  if (!report) return make_unexpected(report.error());
  const Result<BootStep, std::string> step = call.args.member<BootStep>("step", kBootStepNames);
  if (!step) return make_unexpected(step.error());
  if (Status<std::string> applied = (*boot)->report_apply(*step, *report); !applied) {
    return make_unexpected(applied.error());
  }
  return Json(nullptr);
}

CommandOutcome boot_handover(const CommandCall& call) {
  Result<BootState*, std::string> boot = boot_state_required(call);
  if (!boot) return make_unexpected(boot.error());
  (*boot)->handover_run();
  return Json(nullptr);
}

CommandOutcome boot_retry(const CommandCall& call) {
  Result<BootState*, std::string> boot = boot_state_required(call);
  if (!boot) return make_unexpected(boot.error());
  (*boot)->retry_run();
  return Json(nullptr);
}

CommandOutcome boot_quit(const CommandCall& call) {
  // boot_quit declares no state; the tracker only carries the way to end the loop.
  if (call.states.boot) {
    call.states.boot->quit_run();
  } else {
    BootState().quit_run();
  }
  return Json(nullptr);
}

}  // namespace quillory
