/*
 * Queues jobs on the default GLib context, runs and quits that context's loop, and forwards work
 * to whichever main thread is currently registered.
 */
#include "app/shell/main_thread.h"

#include <glib.h>

#include <mutex>
#include <utility>

namespace quillory::shell {
namespace {

using Job = UniqueFunction<void()>;

gboolean run_job(gpointer data) {
  (*static_cast<Job*>(data))();
  // Makes the source run once; GLib then calls drop_job, which frees the job.
  return G_SOURCE_REMOVE;
}

void drop_job(gpointer data) { delete static_cast<Job*>(data); }

std::mutex serving_mutex;
MainThread* serving = nullptr;  // guarded by serving_mutex

GMainLoop* default_loop() {
  // Created on first use and shared, so that quitting reaches the same loop that is running.
  static GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  return loop;
}

}  // namespace

void GlibMainThread::post(UniqueFunction<void()> job) {
  // Default priority, not idle: a busy window must not starve the commands.
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_job, new Job(std::move(job)), &drop_job);
}

void main_loop_run() { g_main_loop_run(default_loop()); }

void main_loop_quit() { g_main_loop_quit(default_loop()); }

void serving_main_thread_set(MainThread* main_thread) {
  std::lock_guard lock(serving_mutex);
  serving = main_thread;
}

void post_to_serving_main_thread(UniqueFunction<void()> job) {
  // Held through the post, so the registered thread cannot be cleared halfway; this relies on post
  // never running the job inline, since a job that posts again would lock the mutex twice.
  std::lock_guard lock(serving_mutex);
  if (serving != nullptr) serving->post(std::move(job));
}

}  // namespace quillory::shell
