#pragma once
// The thread that runs the synchronous commands and everything that touches the windows: the
// GTK main loop's thread, or with --headless the process's main thread running a plain GLib
// loop. Posting never blocks and never runs the job inline, so the caller may hold locks.
#include "core/compute/unique_function.h"

namespace quillory::shell {

class MainThread {
 public:
  virtual ~MainThread() = default;
  virtual void post(UniqueFunction<void()> job) = 0;
};

// Posts to the default GLib main context, whichever loop runs it (gtk_main or a GMainLoop).
class GlibMainThread final : public MainThread {
 public:
  void post(UniqueFunction<void()> job) override;
};

// Runs the default GLib context's loop on the calling thread until main_loop_quit (which any
// thread may call). The GTK windows are served by that same loop.
void main_loop_run();
void main_loop_quit();

// Work that a command hands to the main thread posts here: the main thread of the running shell
// server, which sets it when it starts and clears it when it stops. Posting with no server
// running drops the job.
void serving_main_thread_set(MainThread* main_thread);
void post_to_serving_main_thread(UniqueFunction<void()> job);

}  // namespace quillory::shell
