/*
 * Ties the name of each command to its handler and to the mode it runs in. A handler decodes its
 * arguments key by key, and the first failure ends it with that error; otherwise it calls a
 * service and turns the result into JSON text. The handlers of database commands stop after
 * decoding and early checks: they return work for the lane, which owns the decoded values and
 * reaches the database when its turn comes. That work must not refer to the call or to the
 * handler's locals, which may be gone by then.
 */
#include "app/command_table.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/article_browser_commands.h"
#include "app/library_read_ahead.h"
#include "close_flow/close_flow.h"
#include "content_blocker/commands.h"
#include "database_storage/placement_commands.h"
#include "json/kinds.h"
#include "json/writer.h"
#include "media/resolve_safe_media_asset.h"
#include "portability/portability.h"
#include "rss/article_text.h"
#include "rss/feed_commands.h"
#include "rss/feed_result.h"
#include "site_proxy/site_proxy.h"
#include "state_store/backup_splice.h"
#include "state_store/empty_library.h"
#include "state_store/library_commands.h"
#include "state_store/library_load.h"
#include "state_store/reader_copy_commands.h"
#include "state_store/records_snapshot.h"
#include "state_store/snapshot_checks.h"
#include "system_region/system_region.h"

namespace kavri::app {
namespace {

namespace kind = json::kind;

// The mode goes with the handler's type: kDatabase rows hold functions that return
// Result<LaneWork>, rows of the other two modes functions that return Answer.
constexpr auto kSync = CommandMode::kSync;
constexpr auto kTask = CommandMode::kTask;
constexpr auto kDatabase = CommandMode::kDatabase;

// The answer of a command that succeeds with nothing to tell: the JSON word null, not an empty
// text, which would not be JSON.
std::string null_answer() { return "null"; }

// Turns plain text into a JSON string, so the path /tmp/a is answered with quotes around it.
// Results that are JSON already must not pass through here, or they would be quoted a second time.
std::string text_answer(std::string_view text) {
  std::string out;
  json::append_string(out, text);
  return out;
}

// A missing value becomes null, while an empty text stays a JSON string, so the page can tell the
// two apart.
std::string optional_text_answer(const std::optional<std::string>& text) {
  return text ? text_answer(*text) : null_answer();
}

// A Status carries no value on success, so only its error is worth passing on; success becomes
// null.
Answer status_answer(Status status) {
  if (!status) return std::move(status).error();
  return null_answer();
}

// Injected values: checked before any argument is decoded.
Status require_webview(const CommandCall& call) {
  // Empty braces make a successful Status, which lets KAVRI_TRY carry on in the handler.
  if (call.caller_has_webview) return {};
  return make_error("command " + std::string(call.command) +
                    " must be called from a window that holds a web view");
}

// On success the pointer is never null, so a handler that gets past KAVRI_TRY_ASSIGN may use it
// without a check of its own.
Result<window_state::WindowStateService*> require_window_state(const CommandCall& call) {
  if (call.services.window_state != nullptr) return call.services.window_state;
  return make_error("command " + std::string(call.command) +
                    " needs the window-state service, which is not registered");
}

// --- Close flow and window -------------------------------------------------------------------

Answer exit_application(CommandCall& call) {
  close_flow::exit_application(*call.services.application);
  return null_answer();
}

Answer force_close_main_window(CommandCall& call) {
  // Comes before the application is touched, so a caller without a web view cannot close the
  // window.
  KAVRI_TRY(require_webview(call));
  return status_answer(close_flow::force_close_main_window(*call.services.application));
}

Answer arm_shutdown_watchdog(CommandCall& call) {
  KAVRI_TRY_ASSIGN(std::uint64_t delay, call.arguments.take<kind::U64>("delayMs"));
  // The shared pointer is passed by value: the watchdog gets its own share of the application
  // object and need not rely on this call for its lifetime.
  call.services.arm_watchdog(call.services.application, delay);
  return null_answer();
}

Answer clear_window_state(CommandCall& call) {
  KAVRI_TRY_ASSIGN(window_state::WindowStateService * service, require_window_state(call));
  return status_answer(service->clear());
}

Answer get_system_region(CommandCall& call) {
  return text_answer(system_region::get_system_region(call.services.environment));
}

// Lane work captures this pointer instead of the call, because it runs after the handler has
// returned. The placement itself belongs to the services, which outlive the dispatcher.
const storage::PlacementServices* placement(const CommandCall& call) {
  return &call.services.placement;
}

// --- Backups and subscription lists ----------------------------------------------------------

// A backup's content as the page sent it, or, with "readerCopies", its text with a marker where
// each stored reader copy goes, spliced with the copies as the file is written.
Result<portability::ContentWriter> backup_content(CommandCall& call, const std::string& content) {
  // Decoded after the content, so a call with both keys wrong is answered with the content's
  // error. The key may be left out: no value counts as false, and the content is written as it
  // came.
  KAVRI_TRY_ASSIGN(std::optional<bool> spliced,
                   call.arguments.take<kind::Optional<kind::Flag>>("readerCopies"));
  if (!spliced.value_or(false)) return portability::content_bytes(content);
  // The writer keeps a reference to CONTENT, not a copy. The caller must hold the string unchanged
  // until the writer has run for the last time.
  return portability::ContentWriter([at = placement(call), &content](int fd) -> Status {
    // Each piece goes to the file as it is produced, so the whole spliced text is not gathered
    // here first. A failed write is handed back to the splicing code as the callback's result.
    return store::write_spliced_backup(*at, content, [fd](std::string_view bytes) {
      return portability::write_content(fd, bytes);
    });
  });
}

// A task: the spliced write reads the library and writes some hundred megabytes.
Answer write_automatic_backup(CommandCall& call) {
  KAVRI_TRY_ASSIGN(std::string directory, call.arguments.take<kind::Text>("directory"));
  KAVRI_TRY_ASSIGN(std::string file_name, call.arguments.take<kind::Text>("fileName"));
  KAVRI_TRY_ASSIGN(std::string content, call.arguments.take<kind::Text>("content"));
  // CONTENT is declared before the writer that refers to it and stays in place until the write
  // below has returned. Moving it away in between would leave the writer with an emptied string.
  KAVRI_TRY_ASSIGN(portability::ContentWriter write, backup_content(call, content));
  KAVRI_TRY_ASSIGN(std::string path,
                   portability::write_automatic_backup(directory, file_name, write));
  return text_answer(path);
}

Answer open_import_file(CommandCall& call) {
  KAVRI_TRY_ASSIGN(std::string file_kind, call.arguments.take<kind::Text>("kind"));
  KAVRI_TRY_ASSIGN(std::optional<portability::OpenedFile> file,
                   portability::open_import_file(call.services.file_dialogs, file_kind));
  // Three outcomes: an error has already returned above, no file is answered with null, and an
  // opened file with JSON that is complete as it stands.
  return file ? portability::opened_file_to_json(*file) : null_answer();
}

Answer save_export_file(CommandCall& call) {
  KAVRI_TRY_ASSIGN(std::string file_kind, call.arguments.take<kind::Text>("kind"));
  KAVRI_TRY_ASSIGN(std::string suggested, call.arguments.take<kind::Text>("suggestedName"));
  KAVRI_TRY_ASSIGN(std::string content, call.arguments.take<kind::Text>("content"));
  KAVRI_TRY_ASSIGN(portability::ContentWriter write, backup_content(call, content));
  // The file is written inside this call, while CONTENT and the writer are both still alive. A
  // result without a path is no error and is answered with null.
  KAVRI_TRY_ASSIGN(
      std::optional<std::string> path,
      portability::save_export_file(call.services.file_dialogs, file_kind, suggested, write));
  return optional_text_answer(path);
}

Answer choose_backup_directory(CommandCall& call) {
  // There is no error to pass on here: the call gives a directory or nothing.
  return optional_text_answer(portability::choose_backup_directory(call.services.file_dialogs));
}

// --- The library and the database's placement ------------------------------------------------

// Work that answers on the lane; WORK captures the decoded arguments and the placement by value.
template <typename Work>
Result<LaneWork> on_lane(Work work) {
  // For work whose result is already the final answer. Commands that format their text later, or
  // have something to do after answering, build a LaneWork themselves. The lambda is not mutable,
  // so WORK is called as const: it can read its captures but not move out of them.
  return LaneWork([work = std::move(work)]() -> LaneOutcome { return Answer(work()); });
}

Result<LaneWork> load_persisted_state(CommandCall& call) {
  // Kept as a Result instead of using KAVRI_TRY_ASSIGN, which would return at once on a bad key
  // and skip the drop of the library read at start.
  Result<std::optional<bool>> all =
      call.arguments.take<kind::Optional<kind::Flag>>("includeAllBodies");
  // Checks ok() first, since a failed Result has no value to read. A missing key gives false, as
  // does an explicit false.
  const bool every_body = all.ok() && all.value().value_or(false);
  // The library read at start holds no body but the newest ones.
  LibraryReadAhead* ahead = call.services.read_ahead;
  // With the key missing or false the early read is kept and offered to the work below. With true
  // it lacks most bodies, so it is dropped and the database is read. With a bad key it is dropped
  // too, and the error follows.
  if (ahead != nullptr && (!all.ok() || every_body)) {
    ahead->drop();
    ahead = nullptr;
  }
  if (!all.ok()) return std::move(all).error();
  return LaneWork([at = placement(call), every_body, ahead]() -> LaneOutcome {
    if (ahead != nullptr) {
      // take() may come back empty. The work then falls through to the ordinary load, so the early
      // read is a shortcut and not a condition for an answer.
      if (std::optional<std::string> text = ahead->take()) return Answer(std::move(*text));
    }
    Result<store::LoadedLibrary> library = store::load_library_texts(*at, every_body);
    if (!library) return Answer(std::move(library).error());
    // A std::function must be copyable, so the library sits behind a shared pointer: copying the
    // function copies the pointer, not the library.
    auto loaded = std::make_shared<store::LoadedLibrary>(std::move(library).value());
    // Returns a function instead of an answer, so that the JSON text is written after the database
    // work is over and not during it.
    return std::function<Answer()>([loaded] { return Answer(loaded->write_answer()); });
  });
}

// The library a backup with spliced reader copies is built from (backup_splice.h): the lists of
// its articles' fields are written as the rows are read, and put together into the answer's text
// after the lock is free.
Result<LaneWork> load_backup_library(CommandCall& call) {
  // There are no keys to decode, so this handler cannot fail before its turn; errors come from the
  // load alone.
  return LaneWork([at = placement(call)]() -> LaneOutcome {
    Result<store::BackupLibraryRecords> records = store::load_backup_library_records(*at);
    if (!records) return Answer(std::move(records).error());
    auto loaded = std::make_shared<const store::BackupLibraryRecords>(std::move(records).value());
    return std::function<Answer()>(
        [loaded] { return Answer(store::backup_library_to_json(*loaded)); });
  });
}

Result<LaneWork> save_persisted_state(CommandCall& call) {
  KAVRI_TRY_ASSIGN(store::PersistedState state,
                   call.arguments.take<kind::Record<store::PersistedState>>("state"));
  // A snapshot that fails its checks is refused without waiting for the lock.
  KAVRI_TRY(store::validate_state_snapshot(state));
  // The snapshot is moved into the work, which then owns it until its turn. This has to follow the
  // check above, which reads the same object.
  return on_lane([at = placement(call), state = std::move(state)] {
    return store::save_checked_state(*at, state);
  });
}

Result<LaneWork> apply_persisted_changes(CommandCall& call) {
  KAVRI_TRY_ASSIGN(store::PersistedChanges changes,
                   call.arguments.take<kind::Record<store::PersistedChanges>>("changes"));
  store::FetchedTexts* texts = call.services.fetched_texts;
  // A change set that names no fetched articles needs no store of texts and goes through without
  // one. One that does name them is refused when there is no store, before it takes up time on the
  // lane.
  if (!changes.fetched_articles.empty()) {
    if (texts == nullptr) return make_error(std::string(store::kFetchedTextGone));
    // Must come before CHANGES is moved into the work below. A failure here ends the command with
    // nothing written.
    KAVRI_TRY(texts->resolve(changes));
  }
  return LaneWork([at = placement(call), changes = std::move(changes), texts]() -> LaneOutcome {
    auto committed = store::commit_persisted_changes(*at, changes);
    // Returns before the release below, so a failed commit does not let go of the kept texts.
    if (!committed) return Answer(std::move(committed).error());
    if (texts != nullptr) texts->release(changes);
    // Shared between this work and the follow-up step, which keeps the committed write alive until
    // it has been closed after the answer.
    std::shared_ptr<store::CommittedWrite> write = std::move(committed).value();
    // The page hears of the commit before the log is copied into the database file.
    return AnswerThen{Answer(std::string("null")), [write] { write->close(); }};
  });
}

Result<LaneWork> load_article_body(CommandCall& call) {
  KAVRI_TRY_ASSIGN(std::string id, call.arguments.take<kind::Text>("articleId"));
  // The id is moved into the work because the handler's local is gone by the time the lane gets
  // there.
  return on_lane(
      [at = placement(call), id = std::move(id)] { return store::load_article_body(*at, id); });
}

Result<LaneWork> reset_persisted_state(CommandCall& call) {
  return on_lane([at = placement(call)] { return store::reset_persisted_state(*at); });
}

Result<LaneWork> get_stored_reader_cache_bytes(CommandCall& call) {
  return on_lane([at = placement(call)] { return store::get_stored_reader_cache_bytes(*at); });
}

Result<LaneWork> clear_stored_reader_cache(CommandCall& call) {
  KAVRI_TRY_ASSIGN(bool include_library, call.arguments.take<kind::Flag>("includeLibrary"));
  return on_lane([at = placement(call), include_library] {
    return store::clear_stored_reader_cache(*at, include_library);
  });
}

Result<LaneWork> trim_stored_reader_cache(CommandCall& call) {
  KAVRI_TRY_ASSIGN(std::int64_t maximum, call.arguments.take<kind::I64>("maximumBytes"));
  KAVRI_TRY_ASSIGN(std::int64_t browser, call.arguments.take<kind::I64>("browserCacheBytes"));
  KAVRI_TRY_ASSIGN(std::string protected_id, call.arguments.take<kind::Text>("protectedArticleId"));
  // Both sizes have the same type and are passed on by position: the maximum first, then the
  // browser's cache. Swapping them would still compile.
  return on_lane([at = placement(call), maximum, browser, protected_id = std::move(protected_id)] {
    return store::trim_stored_reader_cache(*at, maximum, browser, protected_id);
  });
}

Result<LaneWork> get_database_location(CommandCall& call) {
  // Only a read, yet it takes its turn in the lane: asked for after a relocate_database that is
  // still waiting, it runs once the move has ended and reports the location that then holds.
  return on_lane([at = placement(call)] { return storage::get_database_location(*at); });
}

// Takes no lock: a task of its own, so that the open dialog keeps no database command waiting.
Answer choose_database_directory(CommandCall& call) {
  return storage::choose_database_directory(call.services.folder_dialog);
}

Result<LaneWork> relocate_database(CommandCall& call) {
  KAVRI_TRY_ASSIGN(std::string directory, call.arguments.take<kind::Text>("directory"));
  // Choosing the directory is a command of its own, so the lane is held for the move and not for
  // the user's decision.
  return on_lane([at = placement(call), directory = std::move(directory)] {
    return storage::relocate_database(*at, directory);
  });
}

Result<LaneWork> restore_default_database_location(CommandCall& call) {
  return on_lane(
      [at = placement(call)] { return storage::restore_default_database_location(*at); });
}

Result<LaneWork> get_reset_scope(CommandCall& call) {
  return on_lane([at = placement(call)] { return storage::get_reset_scope(*at); });
}

Result<LaneWork> reset_all_known_database_data(CommandCall& call) {
  return on_lane([at = placement(call)] { return storage::reset_all_known_database_data(*at); });
}

// --- Feeds and images --------------------------------------------------------------------------

// With "leaveBodies" (a refresh's fetches), the items' bodies stay on the host, cleaned as the
// page cleans what it stores, for the change sets that name them and the page's loads of the few
// it shows; the answer carries the rest of each item.
Answer fetch_feed(CommandCall& call) {
  KAVRI_TRY_ASSIGN(std::string url, call.arguments.take<kind::Text>("url"));
  KAVRI_TRY_ASSIGN(std::string etag, call.arguments.take<kind::Text>("etag"));
  KAVRI_TRY_ASSIGN(std::string modified, call.arguments.take<kind::Text>("lastModified"));
  KAVRI_TRY_ASSIGN(bool force, call.arguments.take<kind::Flag>("force"));
  KAVRI_TRY_ASSIGN(std::optional<bool> leave_bodies,
                   call.arguments.take<kind::Optional<kind::Flag>>("leaveBodies"));
  // The time is passed in from the services' clock, so a test can set it.
  KAVRI_TRY_ASSIGN(rss::FeedFetchResult result,
                   rss::fetch_feed(url, etag, modified, force, call.services.network,
                                   call.services.clock.now()));
  // Without a store, or with no items, the result goes out as it was fetched. A page that asked to
  // leave bodies out then still gets whatever the items hold.
  if (call.services.fetched_texts != nullptr && !result.items.empty()) {
    const bool left_out = leave_bodies.value_or(false);
    std::vector<store::KeptItem> items;
    items.reserve(result.items.size());
    // One kept item per feed item, in the same order, so an item's position in the answer also
    // finds its text in the store. Skipping an item here would shift all those after it.
    for (const rss::FeedItem& item : result.items) {
      items.push_back(store::KeptItem{
          item.title, item.url, item.published_at, item.excerpt,
          left_out ? rss::clean_article_text(item.content) : item.content, item.image_url});
    }
    // The value keep() returns goes out with the answer, so that the page can name these texts in
    // later calls. The items are moved, since nothing here needs them afterwards.
    result.kept_texts = call.services.fetched_texts->keep(std::move(items), left_out);
    result.bodies_left_out = left_out;
  }
  return rss::feed_fetch_result_to_json(result);
}

// The bodies a refresh left out of its answers, of items ITEMS[i] of answers ANSWERS[i]: null
// where the host no longer keeps one (a write has stored it).
Answer load_fetched_bodies(CommandCall& call) {
  KAVRI_TRY_ASSIGN(std::vector<std::uint64_t> answers,
                   call.arguments.take<kind::List<kind::U64>>("answers"));
  KAVRI_TRY_ASSIGN(std::vector<std::uint64_t> items,
                   call.arguments.take<kind::List<kind::U64>>("items"));
  // The two lists are read in pairs: answers [7, 7] with items [0, 2] ask for the first and the
  // third item of answer 7. Lists of unequal length leave a number without a partner and are
  // refused.
  if (answers.size() != items.size()) return make_error("answers and items differ in length");
  // With no store the array is empty however many pairs were asked for.
  if (call.services.fetched_texts == nullptr) return std::string("[]");
  std::string out;
  json::Writer w(out);
  w.begin_array();
  // Writes one entry per body in the order given back, with null holding the place of a missing
  // one so that later entries keep their positions. An empty body is still a string, not null.
  for (const auto& body : call.services.fetched_texts->bodies(answers, items)) {
    if (body) {
      w.string_value(*body);
    } else {
      w.null_value();
    }
  }
  w.end_array();
  return out;
}

// The page lets go of the answers no change set will name (what its refresh brought was known).
Answer release_fetched_texts(CommandCall& call) {
  KAVRI_TRY_ASSIGN(std::vector<std::uint64_t> answers,
                   call.arguments.take<kind::List<kind::U64>>("answers"));
  // Letting go is a success even where there is no store, since there is then nothing kept.
  if (call.services.fetched_texts != nullptr) call.services.fetched_texts->release(answers);
  return std::string("null");
}

Answer fetch_full_article(CommandCall& call) {
  KAVRI_TRY_ASSIGN(std::string url, call.arguments.take<kind::Text>("url"));
  KAVRI_TRY_ASSIGN(rss::FullArticlePage page, rss::fetch_full_article(url, call.services.network));
  return rss::full_article_page_to_json(page);
}

Answer resolve_safe_media_asset(CommandCall& call) {
  KAVRI_TRY_ASSIGN(std::string url, call.arguments.take<kind::Text>("url"));
  return media::resolve_safe_media_asset(url, call.services.media);
}

// --- Site mode ---------------------------------------------------------------------------------

Answer get_content_blocker_status(CommandCall& call) {
  return content_blocker::get_content_blocker_status(call.services.content_blocker);
}

Answer update_content_blocker_filters(CommandCall& call) {
  KAVRI_TRY_ASSIGN(bool force, call.arguments.take<kind::Flag>("force"));
  return content_blocker::update_content_blocker_filters(call.services.content_blocker, force);
}

Answer get_site_proxy_url(CommandCall& call) {
  // The relay starts on first need, so the first call may take longer than later ones; the table
  // runs it as a task.
  return site_proxy::get_site_proxy_url(call.services.site_relay);
}

// --- The article browser and the browsers' storage -----------------------------------------

Result<command::BrowserBounds> take_bounds(CommandCall& call) {
  // Shared by creating and moving the view, so both report bad keys in the same order: if y and
  // width are both wrong, the error names y. It decodes and no more; whether the four numbers make
  // usable bounds is left to the functions called afterwards.
  command::BrowserBounds bounds;
  KAVRI_TRY_ASSIGN(bounds.x, call.arguments.take<kind::F64>("x"));
  KAVRI_TRY_ASSIGN(bounds.y, call.arguments.take<kind::F64>("y"));
  KAVRI_TRY_ASSIGN(bounds.width, call.arguments.take<kind::F64>("width"));
  KAVRI_TRY_ASSIGN(bounds.height, call.arguments.take<kind::F64>("height"));
  return bounds;
}

Answer create_article_webview(CommandCall& call) {
  KAVRI_TRY_ASSIGN(command::BrowserBounds bounds, take_bounds(call));
  KAVRI_TRY_ASSIGN(bool mobile, call.arguments.take<kind::Flag>("mobileMode"));
  // The app:: prefix picks the function declared in article_browser_commands.h, not this handler
  // of the same name. The handlers below do the same.
  return app::create_article_webview(call.services, bounds, mobile);
}

Answer configure_article_content_blocker(CommandCall& call) {
  // Filled field by field: KAVRI_TRY_ASSIGN assigns to an existing variable as well as to a new
  // one. A bad key returns at once, so a half-filled value never reaches the call below.
  ConfigureArguments arguments;
  KAVRI_TRY_ASSIGN(arguments.enabled, call.arguments.take<kind::Flag>("enabled"));
  KAVRI_TRY_ASSIGN(arguments.article_url, call.arguments.take<kind::Text>("articleUrl"));
  KAVRI_TRY_ASSIGN(arguments.dark_mode_enabled, call.arguments.take<kind::Flag>("darkModeEnabled"));
  KAVRI_TRY_ASSIGN(arguments.dark_mode_script,
                   call.arguments.take<kind::OptionalText>("darkModeScript"));
  KAVRI_TRY_ASSIGN(arguments.context_menu_script,
                   call.arguments.take<kind::Text>("contextMenuScript"));
  KAVRI_TRY_ASSIGN(arguments.context_menu_token,
                   call.arguments.take<kind::Text>("contextMenuToken"));
  KAVRI_TRY_ASSIGN(arguments.muted, call.arguments.take<kind::Flag>("muted"));
  // Moved, so the script texts change hands without a copy; ARGUMENTS must not be read after this.
  return app::configure_article_content_blocker(call.services, std::move(arguments));
}

Answer navigate_article_webview(CommandCall& call) {
  KAVRI_TRY_ASSIGN(std::string url, call.arguments.take<kind::Text>("articleUrl"));
  return app::navigate_article_webview(call.services, url);
}

Answer validate_article_webview_url(CommandCall& call) {
  KAVRI_TRY_ASSIGN(std::string url, call.arguments.take<kind::Text>("articleUrl"));
  return app::validate_article_webview_url(call.services, url);
}

Answer set_article_webview_zoom(CommandCall& call) {
  KAVRI_TRY_ASSIGN(double factor, call.arguments.take<kind::F64>("zoomFactor"));
  return app::set_article_webview_zoom(call.services, factor);
}

Answer set_article_webview_bounds(CommandCall& call) {
  KAVRI_TRY_ASSIGN(command::BrowserBounds bounds, take_bounds(call));
  return app::set_article_webview_bounds(call.services, bounds);
}

Answer set_article_webview_visible(CommandCall& call) {
  KAVRI_TRY_ASSIGN(bool visible, call.arguments.take<kind::Flag>("visible"));
  return app::set_article_webview_visible(call.services, visible);
}

Answer set_article_webview_muted(CommandCall& call) {
  KAVRI_TRY_ASSIGN(bool muted, call.arguments.take<kind::Flag>("muted"));
  return app::set_article_webview_muted(call.services, muted);
}

Answer focus_article_webview(CommandCall& call) {
  // Takes no key, so the arguments are not looked at, and raw bytes sent in their place go
  // unnoticed.
  return app::focus_article_webview(call.services);
}

Answer close_article_webview(CommandCall& call) {
  return app::close_article_webview(call.services);
}

Answer get_cache_stats(CommandCall& call) { return app::get_cache_stats(call.services); }

Answer clear_embedded_browser_cache(CommandCall& call) {
  return app::clear_embedded_browser_cache(call.services);
}

Answer clear_embedded_browser_site_data(CommandCall& call) {
  return app::clear_embedded_browser_site_data(call.services);
}

// The first column is the name the caller sends, so renaming a handler is free but renaming a row
// breaks its callers. Names must be unique, because the search stops at the first match. Commands
// that open dialogs or fetch pages are tasks; those returning lane work must be kDatabase. A new
// command needs a handler above and a row here.
constexpr CommandEntry kCommands[] = {
    {"exit_application", kSync, exit_application},
    {"force_close_main_window", kSync, force_close_main_window},
    {"arm_shutdown_watchdog", kSync, arm_shutdown_watchdog},
    {"clear_window_state", kSync, clear_window_state},
    {"get_system_region", kSync, get_system_region},
    {"write_automatic_backup", kTask, write_automatic_backup},
    {"open_import_file", kTask, open_import_file},
    {"save_export_file", kTask, save_export_file},
    {"choose_backup_directory", kTask, choose_backup_directory},
    {"load_persisted_state", kDatabase, load_persisted_state},
    {"load_backup_library", kDatabase, load_backup_library},
    {"save_persisted_state", kDatabase, save_persisted_state},
    {"apply_persisted_changes", kDatabase, apply_persisted_changes},
    {"load_article_body", kDatabase, load_article_body},
    {"reset_persisted_state", kDatabase, reset_persisted_state},
    {"get_stored_reader_cache_bytes", kDatabase, get_stored_reader_cache_bytes},
    {"clear_stored_reader_cache", kDatabase, clear_stored_reader_cache},
    {"trim_stored_reader_cache", kDatabase, trim_stored_reader_cache},
    {"get_database_location", kDatabase, get_database_location},
    {"choose_database_directory", kTask, choose_database_directory},
    {"relocate_database", kDatabase, relocate_database},
    {"restore_default_database_location", kDatabase, restore_default_database_location},
    {"get_reset_scope", kDatabase, get_reset_scope},
    {"reset_all_known_database_data", kDatabase, reset_all_known_database_data},
    {"fetch_feed", kTask, fetch_feed},
    {"load_fetched_bodies", kSync, load_fetched_bodies},
    {"release_fetched_texts", kSync, release_fetched_texts},
    {"fetch_full_article", kTask, fetch_full_article},
    {"resolve_safe_media_asset", kTask, resolve_safe_media_asset},
    {"get_content_blocker_status", kSync, get_content_blocker_status},
    {"update_content_blocker_filters", kTask, update_content_blocker_filters},
    {"get_site_proxy_url", kTask, get_site_proxy_url},
    {"create_article_webview", kTask, create_article_webview},
    {"configure_article_content_blocker", kTask, configure_article_content_blocker},
    {"navigate_article_webview", kTask, navigate_article_webview},
    {"validate_article_webview_url", kTask, validate_article_webview_url},
    {"set_article_webview_zoom", kSync, set_article_webview_zoom},
    {"set_article_webview_bounds", kSync, set_article_webview_bounds},
    {"set_article_webview_visible", kSync, set_article_webview_visible},
    {"set_article_webview_muted", kSync, set_article_webview_muted},
    {"focus_article_webview", kSync, focus_article_webview},
    {"close_article_webview", kSync, close_article_webview},
    {"get_cache_stats", kTask, get_cache_stats},
    {"clear_embedded_browser_cache", kTask, clear_embedded_browser_cache},
    {"clear_embedded_browser_site_data", kTask, clear_embedded_browser_site_data},
};

}  // namespace

// A view of the constant table, not a copy. The array lives as long as the program, so the span
// may be kept.
std::span<const CommandEntry> command_table() { return kCommands; }

// Goes through the rows in order and compares whole names, case included. The pointer leads into
// the constant table, so it stays valid and the caller does not own it.
const CommandEntry* find_command(std::string_view name) {
  for (const CommandEntry& entry : kCommands) {
    if (entry.name == name) return &entry;
  }
  // An unknown name gives null, which the caller must check before using the entry.
  return nullptr;
}

}  // namespace kavri::app
