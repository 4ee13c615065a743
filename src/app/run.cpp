#include "app/run.h"

#include <gtk/gtk.h>
#include <malloc.h>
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
#include "app/library_read_ahead.h"
#include "app/run_hooks.h"
#include "base/blocking_pool.h"
#include "base/clock.h"
#include "base/os_error.h"
#include "base/rfc3339.h"
#include "base/user_folders.h"
#include "content_blocker/content_blocker.h"
#include "database_storage/folder_roots.h"
#include "database_storage/placement_services.h"
#include "media/image_fetcher.h"
#include "media/image_job_permits.h"
#include "media/image_job_threads.h"
#include "media/image_store.h"
#include "media/media_address.h"
#include "media/media_limits.h"
#include "media/media_scheme.h"
#include "platform/article_browser/extension_folder.h"
#include "platform/article_browser/webkit_article_browser.h"
#include "platform/page_events.h"
#include "platform/page_operations.h"
#include "platform/painting/page_painting.h"
#include "platform/shell/bridge.h"
#include "platform/shell/main_shell.h"
#include "platform/shell/page_restart.h"
#include "platform/shell/single_instance.h"
#include "platform/window/application_exit.h"
#include "platform/window/gtk_dialogs.h"
#include "platform/window/window_state_hook.h"
#include "site_proxy/site_proxy.h"
#include "system_region/system_region.h"
#include "url/resolver.h"

namespace kavri::app {
namespace {

constexpr std::size_t kContextStackBytes = 8u * 1024u * 1024u;
constexpr int kStartFailed = 101;
// A start whose page has not shown the window by then has failed: the process ends with the
// start-up error instead of living on without a window, where every later start would hand over
// to it. Generous, since a start on a loaded machine can take long.
constexpr guint kPageShowBoundSeconds = 60;

[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  _exit(code);
}

[[noreturn]] void fail_start(const std::string& error) {
  std::fprintf(stderr, "Не удалось запустить KAVRI: %s\n", error.c_str());
  end_process(kStartFailed);
}

// Setting the window up is the shell's own step, and it reports a failure in its own words,
// without the text of a failed build or run.
[[noreturn]] void fail_setup(const std::string& error) {
  std::fprintf(stderr, "setting up the application failed: %s\n", error.c_str());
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

// A per-user root the application cannot start without.
std::string required_folder(std::optional<std::string> root) {
  if (!root)
    fail_start("Не удалось определить папку данных пользователя: переменная HOME не задана");
  return std::move(*root);
}

// Everything the running application holds, in the order it is made. It lives until the process
// ends, and so does every long-lived service it owns.
struct Application {
  RunHooks no_hooks;
  RunHooks* hooks = &no_hooks;
  // The one reader of the environment, and the per-user folders over it.
  ProcessEnvironment environment;
  UserFolders folders{environment};
  SystemClock clock;
  storage::SystemPlacement placement{folders, clock};
  GeneratedContext context;
  // The image proxy's store (also read by the media scheme), its limit of two image jobs and the
  // decode threads, one per permit.
  media::ImageStore images;
  media::ImageJobPermits image_permits{media::kImageJobPermits};
  std::unique_ptr<media::ImageJobThreads> image_jobs;
  // Started on first need by get_site_proxy_url; it has no stop and runs until the process ends,
  // so that a lookup still in flight never meets a half-destroyed relay.
  std::unique_ptr<site_proxy::ApplicationRelay> relay;
  std::unique_ptr<platform::SingleInstance> instance;
  std::unique_ptr<platform::MainShell> shell;
  std::unique_ptr<window_state::WindowStateService> window_state;
  std::unique_ptr<platform::PageOperationTarget> page_operations;
  std::unique_ptr<CommandPool> pool;
  // Where the page's large messages are read, away from the main thread; a thread of its own, so
  // that a reading never waits behind commands that block.
  std::unique_ptr<BlockingPool> message_reader;
  // The library read at start for the page's first load.
  LibraryReadAhead read_ahead;
  // The texts of the latest fetched feeds, until the change sets that store them name them.
  store::FetchedTexts fetched_texts;
  std::unique_ptr<url::Resolver> resolver;
  std::unique_ptr<media::CheckedImageFetcher> image_fetcher;
  std::unique_ptr<BlockingPool> filter_builds;
  std::unique_ptr<content_blocker::ContentBlocker> content_blocker;
  std::shared_ptr<close_flow::ApplicationExit> exit;
  std::unique_ptr<platform::GtkDialogs> dialogs;
  // The main view's folders (measured beside the article browser's), the walks and removals of
  // the browsers' folders, and the article browser itself.
  cache::BrowserFolders main_view_folders;
  std::unique_ptr<BlockingPool> browser_files;
  std::unique_ptr<platform::WebKitArticleBrowser> article_browser;
  std::unique_ptr<CommandServices> services;
  std::unique_ptr<RunningApplication> running;
  int exit_code = 0;
  bool loop_ended = false;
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
  KAVRI_TRY(app.hooks->before_setup());
  KAVRI_TRY_ASSIGN(app.window_state,
                   platform::window_state_setup(app.shell->window(), app.folders));
  return {};
}

std::unique_ptr<platform::SystemOpener> make_opener(Application& app) {
  std::unique_ptr<platform::SystemOpener> opener = app.hooks->make_opener(app.shell->view());
  return opener != nullptr ? std::move(opener) : platform::make_system_opener();
}

Status make_services(Application& app) {
  KAVRI_TRY_ASSIGN(app.pool, CommandPool::start());
  KAVRI_TRY_ASSIGN(app.message_reader, BlockingPool::start("kavri-read", 1));
  app.resolver = app.hooks->make_resolver();
  if (app.resolver == nullptr) app.resolver = std::make_unique<url::SystemResolver>();
  // One set of address rules for everything that goes out: feeds and pages, images, the relay.
  const url::AddressPolicy& policy = app.hooks->address_policy();
  rss::NetworkAccess network{*app.resolver, policy};
  app.image_fetcher = std::make_unique<media::CheckedImageFetcher>(network);
  app.image_jobs = std::make_unique<media::ImageJobThreads>(media::kImageJobPermits);
  app.relay = std::make_unique<site_proxy::ApplicationRelay>(policy);

  content_blocker::ContentBlocker::Options blocker;
  const storage::FolderRoots* roots = app.placement.services().roots;
  blocker.data_folder = [roots]() -> Result<std::filesystem::path> {
    KAVRI_TRY_ASSIGN(std::string roaming, roots->roaming_data_folder());
    return std::filesystem::path(UserFolders::application_folder(roaming));
  };
  blocker.clock = [&app] { return timestamp_from(app.clock.now()); };
  blocker.make_client = app.hooks->filter_list_clients();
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

  KAVRI_TRY_ASSIGN(app.browser_files, BlockingPool::start("kavri-browser-fs", 1));
  platform::ArticleBrowserOptions browser;
  browser.overlay = [&app]() -> GtkOverlay* { return app.shell->overlay(); };
  browser.main_view = [&app]() -> WebKitWebView* { return app.shell->view(); };
  browser.local_data_folder = [&app] { return app.folders.state_home(); };
  browser.main_view_folders = app.main_view_folders;
  // A program without its extension folder makes no article browser (creation says why).
  if (auto folder = platform::article_extension_folder()) browser.extension_folder = *folder;
  browser.count_refusal = [blocker = app.content_blocker.get()] {
    blocker->count_blocked_request();
  };
  browser.files = app.browser_files.get();
  app.hooks->adjust_article_browser(browser);
  app.article_browser = std::make_unique<platform::WebKitArticleBrowser>(std::move(browser));

  app.services.reset(new CommandServices{
      .tasks = *app.pool,
      .database = app.pool->database_lane(),
      .clock = app.clock,
      .placement = app.placement.services(),
      .network = network,
      .media = {*app.image_fetcher, app.images, app.image_permits, *app.image_jobs, policy},
      .content_blocker = *app.content_blocker,
      .site_relay = app.relay->relay(),
      .application = app.exit,
      .arm_watchdog = close_flow::arm_shutdown_watchdog,
      .window_state = app.window_state.get(),
      .file_dialogs =
          app.hooks->file_dialogs() != nullptr ? *app.hooks->file_dialogs() : *app.dialogs,
      .folder_dialog =
          app.hooks->folder_dialog() != nullptr ? *app.hooks->folder_dialog() : *app.dialogs,
      .environment = system_region::environment_lookup(app.environment),
      .article_browser = app.article_browser.get(),
      .read_ahead = &app.read_ahead,
      .fetched_texts = &app.fetched_texts,
  });
  app.running.reset(new RunningApplication{
      .view = app.shell->view(),
      .tasks = *app.pool,
      .images = app.images,
      .quit = [&app] { end_loop(app, 0); },
      .article_browser = app.article_browser.get(),
  });
  return {};
}

// Set before any thread starts. The C library maps a block from 128 KiB up for itself and gives
// it back when it is freed, but raises that threshold to the size of each such block freed, up
// to 32 MiB: after the first library load, later texts of that size (a library's text, large
// answers and change sets) were taken from the heap, where what they left when freed could stay
// with the program for good. Fixing the threshold keeps them mapped.
void keep_the_heap_small() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

}  // namespace

int run(int argc, char** argv, RunHooks* hooks) {
  keep_the_heap_small();
  // Decided before the threads start: it may set a variable of the environment.
  platform::choose_page_painting();
  // The application lives until the process ends; _exit ends it without unwinding, so that no
  // worker still waiting on the main loop is joined after the loop is gone.
  auto* app = new Application();
  if (hooks != nullptr) app->hooks = hooks;

  app->context = build_context_on_thread();

  // The window's class (WM_CLASS) is the application identifier, the name of the installed
  // desktop entry, so that the desktop groups the window with its entry and shows its icon.
  // GTK's start-up sets the class from the program's name with its first letter in capitals, so
  // the class is set again after it.
  const std::string identifier(kIdentifier);
  g_set_prgname(identifier.c_str());
  if (!gtk_init_check(nullptr, nullptr)) fail_start("the display cannot be opened");
  gdk_set_program_class(identifier.c_str());

  // The hand-over first: a second instance ends here, before any window of its own exists.
  platform::HandOver hand_over;
  if (gchar* folder = g_get_current_dir()) {
    hand_over.working_folder = folder;
    g_free(folder);
  }
  for (int i = 1; i < argc; ++i) hand_over.arguments.emplace_back(argv[i]);
  auto instance = platform::SingleInstance::start(
      required_folder(app->folders.runtime_dir()), app->context.identifier, hand_over,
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
  page.data_folder =
      UserFolders::application_folder(required_folder(app->folders.data_home()), "webkit");
  page.cache_folder =
      UserFolders::application_folder(required_folder(app->folders.cache_home()), "webkit");
  app->main_view_folders = {page.data_folder, page.cache_folder, {}};
  const GeneratedContext* context = &app->context;
  page.page = [context](const platform::SchemeRequest& request) {
    PageResponse response = serve_page_request(*context, request.path);
    return platform::SchemeReply{response.status, std::move(response.headers),
                                 std::move(response.body)};
  };
  page.media_scheme = std::string(media::kMediaScheme);
  media::ImageStore* images = &app->images;
  page.media = [images](const platform::SchemeRequest& request) {
    media::MediaResponse response = media::serve_media_request(request.uri, *images);
    return platform::SchemeReply{response.status, std::move(response.headers),
                                 std::move(response.body)};
  };
  page.developer_extras = development;
  app->hooks->adjust_page(page);

  auto shell = platform::MainShell::create(window, page);
  if (!shell) fail_setup("the window main cannot be created: " + shell.error().message);
  app->shell = std::move(shell).value();

  // The window-state hooks come first on the window, before any other delete-event handler.
  if (auto setup = setup_hook(*app); !setup) {
    fail_setup(setup.error().message);
  }
  // The last window gone ends the loop with 0.
  g_signal_connect_swapped(app->shell->window(), "destroy",
                           G_CALLBACK(+[](Application* a) { end_loop(*a, 0); }), app);
  app->page_operations = std::make_unique<platform::PageOperationTarget>(
      app->shell->window(), app->shell->view(), make_opener(*app),
      [app](std::string_view name, std::string_view payload) {
        if (WebKitWebView* view = app->shell->view()) {
          platform::emit_page_event(view, name, payload);
        }
      });
  platform::install_page_operations(*app->page_operations);
  if (auto made = make_services(*app); !made) fail_start(made.error().message);
  // Read while the page's web process starts, ahead of every command of the page.
  app->read_ahead.begin(app->pool->database_lane(), app->placement.services());

  platform::BridgeOptions bridge;
  bridge.view = app->shell->view();
  bridge.content = app->shell->content();
  bridge.origins = app->shell->origins();
  bridge.answers = app->shell->answers();
  bridge.posted_messages = app->shell->posted_messages();
  bridge.read_elsewhere = [app](std::function<void()> job) {
    app->message_reader->post(std::move(job));
  };
  bridge.routes.dispatch = [app](Invocation& invocation) {
    app->running->view = app->shell->view();
    if (app->hooks->handle_command(invocation, *app->running)) return true;
    return invoke_dispatch(invocation, *app->services);
  };
  bridge.routes.page_operation = [app](const std::string& name, const json::Value& args,
                                       Responder responder) {
    platform::handle_page_operation(name, args, std::move(responder), *app->page_operations);
  };
  platform::install_bridge(std::move(bridge));
  // A large answer's parts are deflated on the command workers while the page, still busy with
  // its bundle, has not yet asked for them; the main loop then only hands them over.
  app->shell->answers()->deflate_ahead(
      [app](std::function<void()> job) { app->pool->post(std::move(job)); });

  platform::restart_page_when_its_process_ends(app->shell->view(), app->shell->content(),
                                               [](const std::string& why) { fail_start(why); });
  app->hooks->before_load(app->shell->content());
  app->shell->load_page();
  g_timeout_add_seconds(
      kPageShowBoundSeconds,
      +[](gpointer data) -> gboolean {
        GtkWindow* window = static_cast<Application*>(data)->shell->window();
        if (window != nullptr && !gtk_widget_get_visible(GTK_WIDGET(window))) {
          fail_start("the page did not show the window within " +
                     std::to_string(kPageShowBoundSeconds) + " s");
        }
        return G_SOURCE_REMOVE;
      },
      app);
  gtk_main();

  // Every way out comes here before the process ends (the page's close, File › Exit, Alt+F4,
  // the window manager's close, the watchdog's request): a geometry change of the last 300 ms is
  // written now, or it would be lost with the window-state worker.
  if (app->window_state != nullptr) app->window_state->write_pending_save();
  // The lock and the socket go now; everything else ends with the process.
  app->instance.reset();
  end_process(app->exit_code);
}

}  // namespace kavri::app
