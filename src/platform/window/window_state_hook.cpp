#include "platform/window/window_state_hook.h"

#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/window/gtk_main_window.h"

namespace kavri::platform {
namespace {

constexpr const char* kHookKey = "kavri-window-state-hook";

// Lives as long as the window (object data), so its handlers never outlive it.
struct Hook {
  std::unique_ptr<window_state::MainWindow> window;
  window_state::WindowStateService* service = nullptr;
  std::optional<std::pair<std::int32_t, std::int32_t>> position;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;

  void send(window_state::WindowEvent event) { service->handle_event(*window, event); }
};

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  Hook& hook = *static_cast<Hook*>(data);
  // A configure event tells neither what changed nor whether anything did: compare with what
  // was last seen.
  const auto position = hook.window->outer_position();
  const auto size = hook.window->outer_size();
  const bool moved = position != hook.position;
  const bool resized = size != hook.size;
  hook.position = position;
  hook.size = size;
  if (resized) hook.send(window_state::WindowEvent::kResized);
  if (moved) hook.send(window_state::WindowEvent::kMoved);
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  // Maximizing and leaving it change the recorded mode even when no configure event follows.
  constexpr int kModes = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN;
  if ((event->changed_mask & kModes) != 0) {
    static_cast<Hook*>(data)->send(window_state::WindowEvent::kResized);
  }
  return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer data) {
  static_cast<Hook*>(data)->send(window_state::WindowEvent::kFocusGained);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer data) {
  static_cast<Hook*>(data)->send(window_state::WindowEvent::kFocusLost);
  return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<Hook*>(data)->send(window_state::WindowEvent::kCloseRequested);
  return FALSE;  // the page's close flow decides, in a handler connected after this one
}

void on_destroy(GtkWidget*, gpointer data) {
  static_cast<Hook*>(data)->send(window_state::WindowEvent::kDestroyed);
}

void on_scale(GObject*, GParamSpec*, gpointer data) {
  static_cast<Hook*>(data)->send(window_state::WindowEvent::kScaleChanged);
}

}  // namespace

Result<std::string> window_state_file_path(const UserFolders& folders) {
  std::optional<std::string> folder = folders.state_home();
  if (!folder) {
    return make_error("Не удалось определить папку данных приложения: переменная HOME не задана");
  }
  return UserFolders::application_folder(*folder, "window-state-v1.json");
}

Result<std::unique_ptr<window_state::WindowStateService>> window_state_setup(
    GtkWindow* main, const UserFolders& folders) {
  KAVRI_TRY_ASSIGN(std::string path, window_state_file_path(folders));
  std::unique_ptr<window_state::WindowStateService> service;
  try {
    service = std::make_unique<window_state::WindowStateService>(
        std::move(path), window_state::steady_clock(), window_state::write_window_state);
  } catch (const std::system_error& error) {
    return make_error(std::string("Не удалось запустить поток kavri-window-state: ") +
                      error.what());
  }
  if (main != nullptr && g_object_get_data(G_OBJECT(main), kHookKey) != nullptr) {
    return make_error("Состояние окна уже инициализировано.");
  }
  if (main == nullptr) return make_error("Главное окно не найдено.");

  auto* hook = new Hook{make_gtk_main_window(main), service.get(), {}, {}};
  g_object_set_data_full(G_OBJECT(main), kHookKey, hook,
                         [](gpointer data) { delete static_cast<Hook*>(data); });
  // Connected before the window is shown, so that the first events are seen, and before the
  // shell's own handlers, so that a close the page takes over is still recorded.
  g_signal_connect(main, "configure-event", G_CALLBACK(on_configure), hook);
  g_signal_connect(main, "window-state-event", G_CALLBACK(on_window_state), hook);
  g_signal_connect(main, "focus-in-event", G_CALLBACK(on_focus_in), hook);
  g_signal_connect(main, "focus-out-event", G_CALLBACK(on_focus_out), hook);
  g_signal_connect(main, "delete-event", G_CALLBACK(on_delete), hook);
  g_signal_connect(main, "destroy", G_CALLBACK(on_destroy), hook);
  g_signal_connect(main, "notify::scale-factor", G_CALLBACK(on_scale), hook);

  service->restore(*hook->window);
  hook->position = hook->window->outer_position();
  hook->size = hook->window->outer_size();
  return service;
}

}  // namespace kavri::platform
