#include "platform/main_thread.h"

#include <glib.h>

namespace kavri::platform {
namespace {

gboolean run_job(gpointer data) {
  std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
  (*job)();
  return G_SOURCE_REMOVE;
}

}  // namespace

void post_to_main(std::function<void()> job) {
  // g_idle_add_full attaches to the default context from any thread and wakes it.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_job, new std::function<void()>(std::move(job)), nullptr);
}

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()) != FALSE; }

}  // namespace kavri::platform
