#include "app/run.h"

#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/command_pool.h"
#include "app/command_services.h"
#include "app/dispatcher.h"
#include "base/blocking_pool.h"
#include "base/os_error.h"
#include "content_blocker/content_blocker.h"
#include "content_blocker/curl_list_client.h"
#include "database_storage/folder_roots.h"
#include "database_storage/placement_services.h"
#include "media/image_fetcher.h"
#include "media/media_address.h"
#include "media/media_scheme.h"
#include "platform/page_events.h"
#include "platform/page_operations.h"
#include "platform/shell/bridge.h"
#include "platform/shell/main_shell.h"
#include "platform/shell/single_instance.h"
#include "platform/window/application_exit.h"
#include "platform/window/gtk_dialogs.h"
#include "platform/window/window_state_hook.h"
#include "system_region/system_region.h"
#include "url/resolver.h"
#ifdef KAVRI_TEST_HOOKS
#include "app/test_doors.h"
#endif
#ifdef KAVRI_BENCH_HOOKS
#include "app_bench_door.h"
#endif

namespace kavri::app {
namespace {

constexpr std::size_t kContextStackBytes = 8u * 1024u * 1024u;
constexpr int kStartFailed = 101;

[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  _exit(code);
}

[[noreturn]] void fail_start(const std::string& error) {
  std::fprintf(stderr, "Не удалось запустить KAVRI: %s\n", error.c_str());
  end_process(kStartFailed);
}

// The context is built on a thread of its own with an 8 MiB stack while this thread waits.
GeneratedContext build_context_on_thread() {
  struct Job {
    std::optional<GeneratedContext> context;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int failed = pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread{};
  if (failed == 0) {
    failed = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
          pthread_setname_np(pthread_self(), "kavri-context");
          auto built = build_generated_context();
          if (!built) {
            std::fprintf(stderr, "the generated application context failed during creation: %s\n",
                         built.error().message.c_str());
            end_process(kStartFailed);
          }
          static_cast<Job*>(data)->context = std::move(built).value();
          return nullptr;
        },
        &job);
  }
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n",
                 os_error_text(failed).c_str());
    end_process(kStartFailed);
  }
  pthread_join(thread, nullptr);
  return std::move(*job.context);
}

// "scheme://host[:port]" of an absolute address.
std::string origin_of(const std::string& address) {
  std::size_t authority = address.find("://");
  if (authority == std::string::npos) return address;
  std::size_t end = address.find_first_of("/?#", authority + 3);
  return address.substr(0, end);
}

std::string user_folder(const char* base, const std::string& identifier, const char* leaf) {
  gchar* path = g_build_filename(base, identifier.c_str(), leaf, nullptr);
  std::string out(path);
  g_free(path);
  return out;
}

// Everything the running application holds, in the order it is made.
struct Application {
  GeneratedContext context;
  std::unique_ptr<platform::SingleInstance> instance;
  std::unique_ptr<platform::MainShell> shell;
  std::unique_ptr<window_state::WindowStateService> window_state;
  std::unique_ptr<platform::PageOperationTarget> page_operations;
  std::unique_ptr<CommandPool> pool;
  std::unique_ptr<url::SystemResolver> resolver;
  std::unique_ptr<media::CheckedImageFetcher> image_fetcher;
  std::unique_ptr<BlockingPool> filter_builds;
  std::unique_ptr<content_blocker::ContentBlocker> content_blocker;
  std::shared_ptr<close_flow::ApplicationExit> exit;
  std::unique_ptr<platform::GtkDialogs> dialogs;
  std::unique_ptr<CommandServices> services;
  int exit_code = 0;
  bool loop_ended = false;
#ifdef KAVRI_TEST_HOOKS
  TestSwitches switches;
#endif
#ifdef KAVRI_BENCH_HOOKS
  bench_shell::AppBench bench = bench_shell::AppBench::kNone;
#endif
};

void end_loop(Application& app, int code) {
  if (app.loop_ended) return;
  app.loop_ended = true;
  app.exit_code = code;
  gtk_main_quit();
}

// A second launch: the running window comes forward, unminimized, shown and focused.
void on_second_instance(Application& app, platform::HandOver) {
  GtkWindow* window = app.shell != nullptr ? app.shell->window() : nullptr;
  if (window == nullptr) return;
  gtk_window_deiconify(window);
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present(window);
}

Status setup_hook(Application& app) {
#ifdef KAVRI_TEST_HOOKS
  if (app.switches.fail_setup) return make_error("the setup hook was told to fail");
#endif
  KAVRI_TRY_ASSIGN(app.window_state, platform::window_state_setup(app.shell->window()));
  return {};
}

Status make_services(Application& app) {
  KAVRI_TRY_ASSIGN(app.pool, CommandPool::start());
  app.resolver = std::make_unique<url::SystemResolver>();
  rss::NetworkAccess network{*app.resolver, url::public_address_policy()};
  app.image_fetcher = std::make_unique<media::CheckedImageFetcher>(network);

  content_blocker::ContentBlocker::Options blocker;
  const std::string identifier = app.context.identifier;
  blocker.data_folder = [identifier]() -> Result<std::filesystem::path> {
    KAVRI_TRY_ASSIGN(std::string roaming, storage::SystemFolderRoots().roaming_data_folder());
    return std::filesystem::path(roaming) / identifier;
  };
  blocker.make_client = content_blocker::make_curl_list_client;
  app.filter_builds = std::make_unique<BlockingPool>("kavri-filters", 1);
  blocker.build_pool = app.filter_builds.get();
  app.content_blocker = std::make_unique<content_blocker::ContentBlocker>(std::move(blocker));
  // The stored lists are read at start, on a worker: the first status the page asks for on the
  // main thread then finds them loaded instead of parsing them there.
  content_blocker::ContentBlocker* loaded = app.content_blocker.get();
  app.pool->post([loaded] { (void)loaded->status(); });

  app.exit = platform::make_gtk_application_exit([&app](int code) { end_loop(app, code); },
                                                 [&app] {
                                                   if (GtkWindow* window = app.shell->window())
                                                     gtk_widget_destroy(GTK_WIDGET(window));
                                                 });
  // The file dialogs are given no owner window, like every dialog of the hand-over commands:
  // the page stays usable (its close flow included) while a dialog is open.
  app.dialogs = std::make_unique<platform::GtkDialogs>(nullptr);
  app.services.reset(new CommandServices{
      .tasks = *app.pool,
      .placement = storage::system_placement_services(),
      .network = network,
      .image_fetcher = *app.image_fetcher,
      .content_blocker = *app.content_blocker,
      .application = app.exit,
      .window_state = app.window_state.get(),
      .file_dialogs = *app.dialogs,
      .folder_dialog = *app.dialogs,
      .environment = system_region::process_environment(),
  });
  return {};
}

}  // namespace

int program_entry(int argc, char** argv) { return run(argc, argv); }

int run(int argc, char** argv) {
  // The application lives until the process ends; _exit ends it without unwinding, so that no
  // worker still waiting on the main loop is joined after the loop is gone.
  auto* app = new Application();
#ifdef KAVRI_TEST_HOOKS
  app->switches = read_test_switches(argc, argv);
#endif
#ifdef KAVRI_BENCH_HOOKS
  app->bench = bench_shell::read_app_bench(argc, argv);
#endif

  app->context = build_context_on_thread();

  if (!gtk_init_check(nullptr, nullptr)) fail_start("the display cannot be opened");

  // The hand-over first: a second instance ends here, before any window of its own exists.
  platform::HandOver hand_over;
  if (gchar* folder = g_get_current_dir()) {
    hand_over.working_folder = folder;
    g_free(folder);
  }
  for (int i = 1; i < argc; ++i) hand_over.arguments.emplace_back(argv[i]);
  auto instance = platform::SingleInstance::start(
      g_get_user_runtime_dir(), app->context.identifier, hand_over,
      [app](platform::HandOver h) { on_second_instance(*app, std::move(h)); });
  if (!instance) fail_start(instance.error().message);
  if (instance.value()->outcome() == platform::SingleInstance::Outcome::kHandedOver) {
    end_process(0);
  }
  app->instance = std::move(instance).value();

  const WindowConfig& config = app->context.window;
  platform::MainWindowOptions window{config.title,       config.width,          config.height,
                                     config.min_width,   config.min_height,     config.centred,
                                     config.decorations, app->context.icon_rgba};
  platform::MainPageOptions page;
  page.page_scheme = std::string(kPageScheme);
  page.start_address = page_start_address(app->context);
  page.origins = {std::string(kPageOrigin)};
  const bool development = dev_server_build();
  if (development) page.origins.push_back(origin_of(page.start_address));
  page.data_folder = user_folder(g_get_user_data_dir(), app->context.identifier, "webkit");
  page.cache_folder = user_folder(g_get_user_cache_dir(), app->context.identifier, "webkit");
  const GeneratedContext* context = &app->context;
  page.page = [context](const platform::SchemeRequest& request) {
    PageResponse response = serve_page_request(*context, request.path);
    return platform::SchemeReply{response.status, std::move(response.headers),
                                 std::move(response.body)};
  };
#ifdef KAVRI_BENCH_HOOKS
  if (app->bench == bench_shell::AppBench::kBridge) {
    page.page = [](const platform::SchemeRequest&) { return bench_shell::bridge_page_reply(); };
  }
#endif
  page.media_scheme = std::string(media::kMediaScheme);
  page.media = [](const platform::SchemeRequest& request) {
    media::MediaResponse response = media::serve_media_request(request.uri);
    return platform::SchemeReply{response.status, std::move(response.headers),
                                 std::move(response.body)};
  };
  page.developer_extras = development;
#ifdef KAVRI_TEST_HOOKS
  page.developer_extras = true;
  page.automation = true;
#endif

  auto shell = platform::MainShell::create(window, page);
  if (!shell) fail_start("the window main cannot be created: " + shell.error().message);
  app->shell = std::move(shell).value();

  // The window-state hooks come first on the window, before any other delete-event handler.
  if (auto setup = setup_hook(*app); !setup) {
    fail_start("setting up the application failed: " + setup.error().message);
  }
  // The last window gone ends the loop with 0.
  g_signal_connect_swapped(app->shell->window(), "destroy",
                           G_CALLBACK(+[](Application* a) { end_loop(*a, 0); }), app);
  app->page_operations = std::make_unique<platform::PageOperationTarget>(
      app->shell->window(), app->shell->view(),
      platform::make_application_opener(app->shell->view()),
      [app](std::string_view name, std::string_view payload) {
        if (WebKitWebView* view = app->shell->view()) {
          platform::emit_page_event(view, name, payload);
        }
      });
  platform::install_page_operations(*app->page_operations);
  if (auto made = make_services(*app); !made) fail_start(made.error().message);

  platform::BridgeOptions bridge;
  bridge.view = app->shell->view();
  bridge.content = app->shell->content();
  bridge.origins = app->shell->origins();
  bridge.routes.dispatch = [app](Invocation& invocation) {
#ifdef KAVRI_TEST_HOOKS
    if (handle_test_command(invocation, app->shell->view())) return true;
#endif
#ifdef KAVRI_BENCH_HOOKS
    if (bench_shell::handle_bench_command(invocation, app->bench, *app->pool,
                                          [app] { end_loop(*app, 0); })) {
      return true;
    }
#endif
    return invoke_dispatch(invocation, *app->services);
  };
  bridge.routes.page_operation = [app](const std::string& name, const json::Value& args,
                                       Responder responder) {
    platform::handle_page_operation(name, args, std::move(responder), *app->page_operations);
  };
  platform::install_bridge(std::move(bridge));

#ifdef KAVRI_BENCH_HOOKS
  if (app->bench == bench_shell::AppBench::kStartup) {
    bench_shell::add_first_render_script(app->shell->content());
  }
#endif
  app->shell->load_page();
  gtk_main();

  // The lock and the socket go now; everything else ends with the process.
  app->instance.reset();
  end_process(app->exit_code);
}

}  // namespace kavri::app
