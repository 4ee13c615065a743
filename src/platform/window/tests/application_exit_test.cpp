#include "platform/window/application_exit.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "close_flow/close_flow.h"

namespace kavri::platform {
namespace {

void run_pending_main_work() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

struct Recorder {
  std::vector<int> exits;
  int destroys = 0;
  std::shared_ptr<close_flow::ApplicationExit> make() {
    return make_gtk_application_exit([this](int code) { exits.push_back(code); },
                                     [this] { ++destroys; });
  }
};

TEST(GtkApplicationExit, EndsTheLoopOnTheMainThreadOnceWhenAskedTwice) {
  Recorder recorder;
  auto app = recorder.make();
  // The page's exit and the watchdog's may both be queued before the loop turns.
  std::thread watchdog([&] { EXPECT_TRUE(app->post_exit(0)); });
  watchdog.join();
  EXPECT_TRUE(app->post_exit(7));
  EXPECT_TRUE(recorder.exits.empty()) << "nothing runs before the main loop turns";
  run_pending_main_work();
  EXPECT_EQ(recorder.exits, std::vector<int>{0});
  // The loop is gone now: the caller must end the process itself.
  EXPECT_FALSE(app->post_exit(0));
}

TEST(GtkApplicationExit, DestroysTheWindowOnceAndThenReportsItGone) {
  Recorder recorder;
  auto app = recorder.make();
  EXPECT_TRUE(close_flow::force_close_main_window(*app).ok());
  EXPECT_EQ(recorder.destroys, 0);
  run_pending_main_work();
  EXPECT_EQ(recorder.destroys, 1);
  Status again = close_flow::force_close_main_window(*app);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message.rfind("Не удалось принудительно закрыть главное окно: ", 0), 0u);
  run_pending_main_work();
  EXPECT_EQ(recorder.destroys, 1);
}

TEST(GtkApplicationExit, NoDestructionAfterTheLoopHasEnded) {
  Recorder recorder;
  auto app = recorder.make();
  ASSERT_TRUE(app->post_destroy_main_window().ok());
  ASSERT_TRUE(app->post_exit(0));
  run_pending_main_work();
  // The destruction was queued first and ran; a later one finds no loop.
  EXPECT_EQ(recorder.destroys, 1);
  EXPECT_EQ(recorder.exits, std::vector<int>{0});
  EXPECT_FALSE(app->post_destroy_main_window().ok());
}

}  // namespace
}  // namespace kavri::platform
