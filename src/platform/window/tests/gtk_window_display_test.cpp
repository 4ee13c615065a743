/*
 * Drives the window-state hook and the GTK adapter with a real window on an X display, comparing
 * the saved JSON file, what GTK reports and where the window really sits. The fixture creates a
 * hidden window and a temporary state folder. Most tests may first write a saved state, then run
 * the setup, show the window and turn the main loop until the file or the window reaches the
 * expected values. The fixture keeps the service that the setup returns, because the window's
 * signal handlers hold only a raw pointer to it.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/testing/temp_folder.h"
#include "platform/window/gtk_main_window.h"
#include "platform/window/tests/display_support.h"
#include "platform/window/window_state_hook.h"
#include "window_state/window_state_file.h"

namespace kavri::platform {
namespace {

using testing::spin_pending;
using testing::spin_until;

// Static initialisation registers the environment before the tests run, so GTK is initialised
// ahead of the first window. GoogleTest takes ownership of the object.
const auto* const kGtk = ::testing::AddGlobalTestEnvironment(new testing::GtkEnvironment);

// A file that is missing and one that does not parse both give an empty result, so a polling test
// simply tries again.
std::optional<window_state::PersistedWindowState> read_state(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream bytes;
  bytes << in.rdbuf();
  auto state = window_state::window_state_from_json(bytes.str());
  if (!state.ok()) return std::nullopt;
  return *state;
}

// A main window as the shell makes it: hidden, centred, 1380 x 860, no system frame.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = folder_.path() + "/ru.kavri.app/window-state-v1.json";
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // The extra reference keeps the pointer valid after the window is destroyed, which some tests
    // do themselves before the teardown looks at it again.
    g_object_ref_sink(window_);
    gtk_window_set_decorated(window_, FALSE);
    gtk_window_set_default_size(window_, 1380, 860);
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    // Records a destruction made by the test, so that the teardown does not destroy the window
    // twice.
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer gone) {
                       *static_cast<bool*>(gone) = true;
                     }),
                     &destroyed_);
  }
  void TearDown() override {
    if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_));
    spin_pending();
    // The destroy handler still reports to the service, so the service may go only after the
    // window has been destroyed. The fixture's own reference is dropped last.
    service_.reset();
    g_object_unref(window_);
  }

  // The setup comes before the window is shown, so that the saved placement is applied to a hidden
  // window and the first events reach the hook.
  void set_up_and_show() {
    auto service = window_state_setup(window_, folders_);
    ASSERT_TRUE(service.ok()) << service.error().message;
    service_ = std::move(service).value();
    gtk_widget_show(GTK_WIDGET(window_));
    ASSERT_TRUE(spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_)); }));
  }

  // Asks GDK for the frame's corner directly instead of going through the adapter, so the expected
  // place does not rest on the code being tested. The window must be realized, or there is no
  // surface to ask.
  std::pair<int, int> where_x_put_it() {
    int x = 0;
    int y = 0;
    gdk_window_get_root_origin(gtk_widget_get_window(GTK_WIDGET(window_)), &x, &y);
    return {x, y};
  }

  std::string monitor_model() {
    GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    const char* model = gdk_monitor_get_model(monitor);
    return model ? model : "";
  }

  kavri::testing::TempFolder folder_;
  // Members are initialised in declaration order: the folder must exist before its path goes into
  // the environment, and the environment before the folders built on it.
  FixedEnvironment environment_{{{"XDG_STATE_HOME", folder_.path()}}};
  UserFolders folders_{environment_};
  std::string file_;
  GtkWindow* window_ = nullptr;
  bool destroyed_ = false;
  std::unique_ptr<window_state::WindowStateService> service_;
};

// With no saved file the centred placement stands: (1600 - 1380) / 2 = 110 from the left and (1000
// - 860) / 2 = 70 from the top.
TEST_F(MainWindowTest, FirstStartKeepsTheCentredPlacementAndRecordsIt) {
  set_up_and_show();
  ASSERT_TRUE(spin_until([&] { return read_state(file_).has_value(); }));
  const window_state::PersistedWindowState state = *read_state(file_);
  EXPECT_EQ(state.mode, window_state::WindowMode::kWindowed);
  // The display is 1600 x 1000.
  EXPECT_EQ(state.normal.x, 110);
  EXPECT_EQ(state.normal.y, 70);
  EXPECT_EQ(state.normal.width, 1380u);
  EXPECT_EQ(state.normal.height, 860u);
  EXPECT_EQ(state.normal.scale_factor, 1.0);
  EXPECT_EQ(state.normal.monitor_x, 0);
  EXPECT_EQ(state.normal.monitor_y, 0);
  // A display may report no model for its monitor, and then there is no name to compare.
  if (!monitor_model().empty()) {
    EXPECT_EQ(state.normal.monitor_name, monitor_model());
  }
  EXPECT_EQ(where_x_put_it(), std::make_pair(110, 70));
}

TEST_F(MainWindowTest, RestoresTheSavedRectangleAndFollowsMoves) {
  window_state::PersistedWindowState saved;
  saved.normal = {200, 150, 1000, 700, 1.0, {}, {}, {}};
  // The stream cannot create missing folders. Being a temporary, it is flushed and closed at the
  // end of its statement, before the setup reads the file.
  std::filesystem::create_directories(std::filesystem::path(file_).parent_path());
  std::ofstream(file_) << window_state::window_state_to_json(saved);

  set_up_and_show();
  EXPECT_EQ(where_x_put_it(), std::make_pair(200, 150));
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(1000, 700));

  gtk_window_move(window_, 320, 240);
  // The move reaches the file through window events and a later write, so the file is polled, not
  // read once.
  ASSERT_TRUE(spin_until([&] {
    auto state = read_state(file_);
    return state && state->normal.x == 320 && state->normal.y == 240;
  }));
  gtk_window_resize(window_, 1100, 750);
  ASSERT_TRUE(spin_until([&] {
    auto state = read_state(file_);
    return state && state->normal.width == 1100 && state->normal.height == 750;
  }));
  // A resize must leave the position recorded by the earlier move alone.
  EXPECT_EQ(read_state(file_)->normal.x, 320);
}

// Returning TRUE ends the delete-event emission, so GTK does not destroy the window. Handlers
// connected earlier have already run by then.
gboolean keep_open(GtkWidget*, GdkEvent*, gpointer seen) {
  *static_cast<bool*>(seen) = true;
  return TRUE;
}

TEST_F(MainWindowTest, ACloseThePageTakesOverIsStillSavedAtOnce) {
  set_up_and_show();
  ASSERT_TRUE(spin_until([&] { return read_state(file_).has_value(); }));
  // The shell's handler, connected after the setup, keeps the window open for the page.
  bool seen = false;
  g_signal_connect(window_, "delete-event", G_CALLBACK(keep_open), &seen);
  // Nothing is pending in the worker now, so only the close itself can bring the file back.
  ASSERT_EQ(::unlink(file_.c_str()), 0);
  // GTK delivers this close from the main loop, hence the wait. The hook's handler runs before
  // keep_open, so once seen is true the file must already be back, and it is read without polling.
  gtk_window_close(window_);
  ASSERT_TRUE(spin_until([&] { return seen; }));
  EXPECT_TRUE(read_state(file_).has_value());
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window_)));
}

TEST_F(MainWindowTest, DestructionSavesAtOnce) {
  set_up_and_show();
  ASSERT_TRUE(spin_until([&] { return read_state(file_).has_value(); }));
  ASSERT_EQ(::unlink(file_.c_str()), 0);
  // Destroying emits the signal synchronously, so the file must exist as soon as the call returns,
  // without turning the loop.
  gtk_widget_destroy(GTK_WIDGET(window_));
  EXPECT_TRUE(read_state(file_).has_value());
}

TEST_F(MainWindowTest, AfterAClearNothingIsWrittenUntilTheWindowMoves) {
  set_up_and_show();
  ASSERT_TRUE(spin_until([&] { return read_state(file_).has_value(); }));
  ASSERT_TRUE(service_->clear().ok());
  EXPECT_FALSE(std::filesystem::exists(file_));
  // Destruction normally writes at once, as the previous test shows, so a file still absent here
  // means the clear held. The loop is not turned in between, so no move or resize event can
  // intervene.
  gtk_widget_destroy(GTK_WIDGET(window_));
  EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(MainWindowTest, ASavedMaximizedWindowIsRecordedMaximizedBeforeItIsShown) {
  window_state::PersistedWindowState saved;
  // The saved mode is fullscreen, and the window is never shown in this test. The adapter
  // therefore answers with the mode last requested, not with one the window manager has granted.
  saved.mode = window_state::WindowMode::kFullscreen;
  saved.normal = {200, 150, 1000, 700, 1.0, {}, {}, {}};
  std::filesystem::create_directories(std::filesystem::path(file_).parent_path());
  std::ofstream(file_) << window_state::window_state_to_json(saved);

  auto service = window_state_setup(window_, folders_);
  ASSERT_TRUE(service.ok());
  service_ = std::move(service).value();
  // Never restored to fullscreen but maximized, which the first write must not lose although
  // the window manager has not maximized the hidden window yet.
  const auto snapshot = service_->snapshot();
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->mode, window_state::WindowMode::kMaximized);
  // The maximized mode must not replace the saved windowed rectangle.
  EXPECT_EQ(snapshot->normal.x, 200);
  EXPECT_EQ(snapshot->normal.width, 1000u);
}

TEST_F(MainWindowTest, SetUpOnlyOnceAndOnlyWithAWindow) {
  auto first = window_state_setup(window_, folders_);
  ASSERT_TRUE(first.ok());
  // The first setup left its hook on the window as object data, and finding it there is what
  // refuses the second.
  auto second = window_state_setup(window_, folders_);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().message, "Состояние окна уже инициализировано.");
  auto none = window_state_setup(nullptr, folders_);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message, "Главное окно не найдено.");
  // The first hook still points to this service, and the teardown's destroy will report to it, so
  // it must outlive this test body.
  service_ = std::move(first).value();
}

TEST_F(MainWindowTest, AdapterSpeaksPhysicalPixelsOfTheDisplay) {
  auto adapter = make_gtk_main_window(window_);
  gtk_widget_show(GTK_WIDGET(window_));
  ASSERT_TRUE(spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_)); }));
  // At scale 1 both conversions keep the numbers: -40 stays -40, and 901 gives (901 + 0) / 1 =
  // 901. At scale 2 the odd width would become (901 + 1) / 2 = 451 logical pixels and read back as
  // 902.
  adapter->set_position(-40, 30);
  adapter->set_size(901, 640);
  ASSERT_TRUE(spin_until([&] { return where_x_put_it() == std::make_pair(-40, 30); }));
  EXPECT_EQ(adapter->outer_position(), std::make_pair(-40, 30));
  ASSERT_TRUE(spin_until([&] {
    return adapter->outer_size() == std::make_pair(std::uint32_t{901}, std::uint32_t{640});
  }));
  EXPECT_FALSE(adapter->is_minimized());
  EXPECT_FALSE(adapter->is_maximized());
  EXPECT_FALSE(adapter->is_fullscreen());

  const auto monitors = adapter->available_monitors();
  ASSERT_EQ(monitors.size(), 1u);
  // These are work-area values, so a panel reserving space on the test display would change them.
  EXPECT_EQ(monitors[0].left, 0);
  EXPECT_EQ(monitors[0].top, 0);
  EXPECT_EQ(monitors[0].width, 1600u);
  EXPECT_EQ(monitors[0].height, 1000u);
  EXPECT_EQ(monitors[0].scale_factor, 1.0);
  EXPECT_EQ(adapter->current_monitor(), monitors[0]);
}

}  // namespace
}  // namespace kavri::platform
