#pragma once
// The boot tracker: the state of each start-up step, the outcome computed from them and the one
// subscriber (the splash page's channel of the latest boot_watch) that receives a snapshot after
// every change. Lock order: "boot tracker lock", then "boot subscriber lock" inside it; every
// change is published while the tracker lock is held, so the subscriber sees each in order.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/boot/boot_steps.h"
#include "app/shell/invoked_call.h"
#include "app/shell/window_host.h"
#include "core/base/named_lock.h"
#include "core/base/result.h"

namespace quillory {

class BootState {
 public:
  // `windows` null: the program's installed window host. `quit` null: the process ends at once
  // with code 0 (no event loop to ask).
  explicit BootState(std::shared_ptr<shell::WindowHost> windows = nullptr, std::function<void()> quit = nullptr);
  BootState(const BootState&) = delete;
  BootState& operator=(const BootState&) = delete;

  BootSnapshot snapshot_take() const;
  // Replaces any earlier subscriber and publishes the current snapshot to the new one.
  void subscribe(std::shared_ptr<shell::Channel> channel);

  // The library steps driven by the start-up open. Each publishes; none changes anything once
  // the tracker is handed over.
  void step_complete(BootStep step);  // done; the next step, when pending, running
  void library_begin();               // open_library running when pending
  void library_skip();                // the four library steps skipped
  // The first running library step failed; opening the library fails as `open_failure`.
  void library_fail(BootFailure open_failure = BootFailure::LibraryOpenFailed);

  // The interface's report of `starting` or `load_library_data`; the error text for the steps
  // the backend drives (a snapshot is published either way).
  Status<std::string> report_apply(BootStep step, StepReport report);

  // The watchdog's failure of `starting`, unless it was reported meanwhile.
  void starting_fail_unanswered();

  // Sets the handed-over flag, shows and focuses "main", and closes "splash" 120 ms later on a
  // thread of its own.
  void handover_run();
  // Back to the start values, then "main" reloads.
  void retry_run();
  // Asks the event loop to end with code 0.
  void quit_run();

 private:
  template <class Change>
  void change_and_publish(Change change);
  void publish_locked() const;
  BootSnapshot snapshot_locked() const;
  shell::WindowHost& windows() const;

  std::shared_ptr<shell::WindowHost> windows_;
  std::function<void()> quit_;

  mutable NamedMutex tracker_lock_{"boot tracker lock"};
  bool handed_over_ = false;                     // guarded by tracker_lock_
  std::array<StepState, kBootStepCount> steps_;  // guarded by tracker_lock_

  mutable NamedMutex subscriber_lock_{"boot subscriber lock"};
  std::shared_ptr<shell::Channel> subscriber_;  // guarded by subscriber_lock_
};

// 120 ms after a hand-over: closes "splash". A splash that is gone already is left alone.
void splash_close(std::shared_ptr<shell::WindowHost> windows);

}  // namespace quillory
