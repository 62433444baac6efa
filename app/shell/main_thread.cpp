#include "app/shell/main_thread.h"

#include <glib.h>

#include <utility>

namespace quillory::shell {
namespace {

using Job = UniqueFunction<void()>;

gboolean run_job(gpointer data) {
  (*static_cast<Job*>(data))();
  return G_SOURCE_REMOVE;
}

void drop_job(gpointer data) { delete static_cast<Job*>(data); }

GMainLoop* default_loop() {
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

}  // namespace quillory::shell
