#include "app/boot/boot_state.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "core/observability/log.h"

namespace quillory {

namespace {

constexpr std::string_view kTarget = "quillory::boot";
constexpr auto kSplashCloseDelay = std::chrono::milliseconds(120);

using Kind = StepState::Kind;

constexpr std::array<BootStep, 4> kLibrarySteps = {BootStep::OpenLibrary, BootStep::MigrateDatabase,
                                                   BootStep::RepairDetails, BootStep::LoadLibraryData};

std::array<StepState, kBootStepCount> start_values() {
  std::array<StepState, kBootStepCount> steps{};
  steps[static_cast<std::size_t>(BootStep::Starting)] = StepState{Kind::Running};
  return steps;
}

BootFailure failure_of(BootStep step) {
  switch (step) {
    case BootStep::MigrateDatabase:
      return BootFailure::MigrationFailed;
    case BootStep::LoadLibraryData:
      return BootFailure::LoadFailed;
    default:
      return BootFailure::LibraryOpenFailed;
  }
}

// The window host handed to the closer thread: the injected one, or a forwarder to the
// program's host, which lives until the process ends.
class InstalledHost final : public shell::WindowHost {
 public:
  void show(shell::WindowLabel w) override { shell::window_host().show(w); }
  void focus(shell::WindowLabel w) override { shell::window_host().focus(w); }
  void close(shell::WindowLabel w) override { shell::window_host().close(w); }
  void reload(shell::WindowLabel w) override { shell::window_host().reload(w); }
};

}  // namespace

BootState::BootState(std::shared_ptr<shell::WindowHost> windows, std::function<void()> quit)
    : windows_(windows ? std::move(windows) : std::make_shared<InstalledHost>()),
      quit_(std::move(quit)),
      steps_(start_values()) {}

shell::WindowHost& BootState::windows() const { return *windows_; }

BootSnapshot BootState::snapshot_locked() const {
  return BootSnapshot{steps_, boot_outcome_of(steps_, handed_over_)};
}

BootSnapshot BootState::snapshot_take() const {
  NamedMutex::Guard guard(tracker_lock_);
  return snapshot_locked();
}

void BootState::publish_locked() const {
  const BootSnapshot snapshot = snapshot_locked();
  NamedMutex::Guard guard(subscriber_lock_);
  if (!subscriber_) return;
  if (!subscriber_->send(boot_snapshot_json(snapshot))) {
    log_debug(kTarget, "boot snapshot not delivered to the splash", {{"error", "the page's channel is closed"}});
  }
}

template <class Change>
void BootState::change_and_publish(Change change) {
  NamedMutex::Guard guard(tracker_lock_);
  if (!handed_over_) change(steps_);
  publish_locked();
}

void BootState::subscribe(std::shared_ptr<shell::Channel> channel) {
  NamedMutex::Guard guard(tracker_lock_);
  {
    NamedMutex::Guard subscriber_guard(subscriber_lock_);
    subscriber_ = std::move(channel);
  }
  publish_locked();
}

void BootState::step_complete(BootStep step) {
  change_and_publish([step](std::array<StepState, kBootStepCount>& steps) {
    const auto index = static_cast<std::size_t>(step);
    steps[index] = StepState{Kind::Done};
    if (index + 1 < kBootStepCount && steps[index + 1].is(Kind::Pending)) steps[index + 1] = StepState{Kind::Running};
  });
}

void BootState::library_begin() {
  change_and_publish([](std::array<StepState, kBootStepCount>& steps) {
    StepState& open = steps[static_cast<std::size_t>(BootStep::OpenLibrary)];
    if (open.is(Kind::Pending)) open = StepState{Kind::Running};
  });
}

void BootState::library_skip() {
  change_and_publish([](std::array<StepState, kBootStepCount>& steps) {
    for (BootStep step : kLibrarySteps) steps[static_cast<std::size_t>(step)] = StepState{Kind::Skipped};
  });
}

void BootState::library_fail(BootFailure open_failure) {
  change_and_publish([open_failure](std::array<StepState, kBootStepCount>& steps) {
    for (BootStep step : kLibrarySteps) {
      StepState& state = steps[static_cast<std::size_t>(step)];
      if (state.is(Kind::Running)) {
        state = StepState::failed(step == BootStep::OpenLibrary ? open_failure : failure_of(step));
        return;
      }
    }
  });
}

Status<std::string> BootState::report_apply(BootStep step, StepReport report) {
  const bool interface_step = step == BootStep::Starting || step == BootStep::LoadLibraryData;
  change_and_publish([&](std::array<StepState, kBootStepCount>& steps) {
    if (!interface_step) return;
    steps[static_cast<std::size_t>(step)] = report.done ? StepState{Kind::Done} : StepState::failed(report.failure);
  });
  if (!interface_step) {
    return make_unexpected("the " + std::string(boot_step_message_name(step)) +
                           " startup step is observed by the backend and cannot be reported");
  }
  return {};
}

void BootState::starting_fail_unanswered() {
  change_and_publish([](std::array<StepState, kBootStepCount>& steps) {
    StepState& starting = steps[static_cast<std::size_t>(BootStep::Starting)];
    if (!starting.settled()) starting = StepState::failed(BootFailure::MainWindowUnresponsive);
  });
}

void BootState::handover_run() {
  {
    NamedMutex::Guard guard(tracker_lock_);
    handed_over_ = true;
    publish_locked();
  }
  windows().show(shell::WindowLabel::Main);
  windows().focus(shell::WindowLabel::Main);
  std::thread(splash_close, windows_).detach();
}

void BootState::retry_run() {
  {
    NamedMutex::Guard guard(tracker_lock_);
    handed_over_ = false;
    steps_ = start_values();
    publish_locked();
  }
  windows().reload(shell::WindowLabel::Main);
}

void BootState::quit_run() {
  if (quit_) {
    quit_();
  } else {
    std::exit(0);
  }
}

void splash_close(std::shared_ptr<shell::WindowHost> windows) {
  std::this_thread::sleep_for(kSplashCloseDelay);
  windows->close(shell::WindowLabel::Splash);
}

}  // namespace quillory
