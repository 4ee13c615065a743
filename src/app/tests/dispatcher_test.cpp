/*
 * Sends commands by name through invoke_dispatch over the fixture's fakes, then checks the answer,
 * the moment it came and the effect it left. One table of routes drives a parameterized test and
 * is also compared with command_table(), so a command added to only one of the two fails. A second
 * table covers arguments that cannot be decoded. Sync commands are judged by the answer present
 * when the dispatcher returns, the others by the answer after the queued tasks have run. The
 * remaining tests look at recorded side effects, at names that match nothing and at a task
 * destroyed before it ran.
 */
#include "app/dispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/command_table.h"
#include "app/tests/dispatch_fixture.h"
#include "base/testing/temp_folder.h"
#include "window_state/service.h"

namespace kavri::app {
namespace {

using testing::Dispatched;
using testing::DispatchTest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Replaces $HOME (the default database folder), $CHOSEN (another folder), $TEMP, $BACKUP and $UI
// (the settings of an empty library, as load_persisted_state answers them).
class Tokens {
 public:
  // Makes one pass over the text for each token, in the order of the list, so a later token is
  // also replaced inside a value that an earlier one put in. Text without tokens comes back
  // unchanged. With $TEMP set to /tmp/x, "$TEMP/a.kavribackup" becomes "/tmp/x/a.kavribackup".
  std::string apply(std::string text) const {
    for (const auto& [token, value] : values) {
      // The search goes on behind the inserted value, not at its start: a value that contains its
      // own token would otherwise be replaced again without end.
      for (std::size_t at = text.find(token); at != std::string::npos;
           at = text.find(token, at + value.size())) {
        text.replace(at, token.size(), value);
      }
    }
    return text;
  }
  // A vector rather than a map, because the order of replacement is the order of insertion, and
  // the route test appends two more pairs once the first load has answered.
  std::vector<std::pair<std::string, std::string>> values;
};

// Holds pointers to string literals, so the table needs no storage of its own and rows can be
// copied freely as test parameters.
struct Route {
  // Serves as the command to dispatch and as the suffix of the test's name, so it must be unique
  // in the table.
  const char* name;
  // JSON text that is parsed only after the tokens are replaced. $TEMP therefore stands inside
  // quotes as part of a string, while $BACKUP and $UI stand bare where a whole JSON object
  // belongs.
  const char* arguments;
  // The test separates kSync from the other two only: kTask and kDatabase rows go through the same
  // checks.
  CommandMode mode;
  // The answer, after the tokens: the whole of it, its start (ending in "...") or a part of it
  // (between "..." and "...").
  const char* answer;
};

// Every routed command once, each on a fresh library; its answer shows that its own handler ran.
const Route kRoutes[] = {
    {"exit_application", "{}", CommandMode::kSync, "null"},
    {"force_close_main_window", "{}", CommandMode::kSync, "null"},
    {"arm_shutdown_watchdog", R"({"delayMs":2500})", CommandMode::kSync, "null"},
    {"clear_window_state", "{}", CommandMode::kSync, "null"},
    {"get_system_region", R"({"ignored":1})", CommandMode::kSync, "\"RU\""},
    {"write_automatic_backup",
     R"({"directory":"$TEMP","fileName":"a.kavribackup","content":"копия"})", CommandMode::kTask,
     "\"$TEMP/a.kavribackup\""},
    {"get_content_blocker_status", "{}", CommandMode::kSync, "{\"source\":\"builtin\"..."},
    {"open_import_file", R"({"kind":"opml"})", CommandMode::kTask, "null"},
    {"save_export_file", R"({"kind":"backup","suggestedName":"x.kavribackup","content":"c"})",
     CommandMode::kTask, "null"},
    {"choose_backup_directory", "{}", CommandMode::kTask, "null"},
    {"load_persisted_state", R"({"includeAllBodies":true})", CommandMode::kDatabase,
     R"({"folders":[],"feeds":[],"articles":[],"theme":null,"backup":...)"},
    {"load_backup_library", "{}", CommandMode::kDatabase,
     R"({"state":{"folders":[],"feeds":[],"articles":[],"theme":null,"backup":...)"},
    {"save_persisted_state",
     R"({"state":{"folders":[],"feeds":[],"articles":[],"theme":"dark","backup":$BACKUP,"ui":$UI}})",
     CommandMode::kDatabase, "null"},
    {"apply_persisted_changes",
     R"({"changes":{"upsertFolders":[],"deleteFolderIds":[],"upsertFeeds":[],"deleteFeedIds":[],)"
     R"("upsertArticles":[],"upsertArticleBodies":[],"deleteArticleIds":[],"theme":"light",)"
     R"("backup":$BACKUP,"ui":$UI}})",
     CommandMode::kDatabase, "null"},
    {"load_article_body", R"({"articleId":"a1"})", CommandMode::kDatabase, "null"},
    {"reset_persisted_state", "{}", CommandMode::kDatabase, "null"},
    {"get_stored_reader_cache_bytes", "{}", CommandMode::kDatabase, "0"},
    {"clear_stored_reader_cache", R"({"includeLibrary":false})", CommandMode::kDatabase, "null"},
    {"trim_stored_reader_cache",
     R"({"maximumBytes":-5,"browserCacheBytes":9223372036854775807,"protectedArticleId":"a"})",
     CommandMode::kDatabase, "0"},
    {"get_database_location", "{}", CommandMode::kDatabase, R"({"path":"$HOME/kavri-v3.db",...)"},
    {"choose_database_directory", "{}", CommandMode::kTask, "\"$CHOSEN\""},
    {"relocate_database", R"({"directory":"$CHOSEN"})", CommandMode::kDatabase,
     "...\"$CHOSEN/kavri-v3.db\"..."},
    {"restore_default_database_location", "{}", CommandMode::kDatabase,
     "...\"$HOME/kavri-v3.db\"..."},
    {"get_reset_scope", "{}", CommandMode::kDatabase, "...\"$HOME/kavri-v3.db\"..."},
    {"reset_all_known_database_data", "{}", CommandMode::kDatabase, "null"},
    {"fetch_feed", R"({"url":" ","etag":"","lastModified":"","force":false})", CommandMode::kTask,
     "error: Введите адрес сайта или RSS-ленты."},
    {"load_fetched_bodies", R"({"answers":[1],"items":[]})", CommandMode::kSync,
     "error: answers and items differ in length"},
    {"release_fetched_texts", R"({"answers":[1,2]})", CommandMode::kSync, "null"},
    {"fetch_full_article", R"({"url":"http://feeds.test/a"})", CommandMode::kTask, "error: ..."},
    {"resolve_safe_media_asset", R"({"url":"http://images.test/a.png"})", CommandMode::kTask,
     "error: ..."},
    {"update_content_blocker_filters", R"({"force":true})", CommandMode::kTask,
     "error: no filter lists in tests"},
    {"get_site_proxy_url", "{}", CommandMode::kTask, "\"socks5://127.0.0.1:..."},
    // Without an article browser (its own tests fake one).
    {"create_article_webview", R"({"x":0,"y":0,"width":10,"height":10,"mobileMode":false})",
     CommandMode::kTask, "error: Main window is not available"},
    {"configure_article_content_blocker",
     R"({"enabled":true,"articleUrl":"https://203.0.113.7/","darkModeEnabled":false,)"
     R"("darkModeScript":null,"contextMenuScript":"","contextMenuToken":)"
     R"("0123456789abcdef0123456789abcdef","muted":false})",
     CommandMode::kTask, "error: Article webview is not available"},
    {"navigate_article_webview", R"({"articleUrl":"https://203.0.113.7/"})", CommandMode::kTask,
     "error: Article webview is not available"},
    {"validate_article_webview_url", R"({"articleUrl":"HTTPS://203.0.113.7"})", CommandMode::kTask,
     "\"https://203.0.113.7/\""},
    {"set_article_webview_zoom", R"({"zoomFactor":1})", CommandMode::kSync,
     "error: Article webview is not available"},
    {"set_article_webview_bounds", R"({"x":0,"y":0,"width":1,"height":1})", CommandMode::kSync,
     "error: Article webview is not available"},
    {"set_article_webview_visible", R"({"visible":true})", CommandMode::kSync,
     "error: Article webview is not available"},
    {"set_article_webview_muted", R"({"muted":true})", CommandMode::kSync,
     "error: Article webview is not available"},
    {"focus_article_webview", "{}", CommandMode::kSync, "error: Article webview is not available"},
    {"close_article_webview", "{}", CommandMode::kSync, "null"},
    {"get_cache_stats", "{}", CommandMode::kTask, "error: Main window is not available"},
    {"clear_embedded_browser_cache", "{}", CommandMode::kTask,
     "error: Main window is not available"},
    {"clear_embedded_browser_site_data", "{}", CommandMode::kTask,
     "error: Main window is not available"},
};

// The test framework builds a new fixture for each row, so no route sees the library, the fakes or
// the queue of another.
class DispatchRoutes : public DispatchTest, public ::testing::WithParamInterface<Route> {};

// Dispatches twice: load_persisted_state first, which creates the library and supplies the $BACKUP
// and $UI texts, then the command of the row. Only the second result is checked against the route.
TEST_P(DispatchRoutes, ReachesItsHandlerOnceInItsMode) {
  const Route& route = GetParam();
  // The choose_database_directory row expects this folder back as its answer.
  folder_dialog_.answer = chosen_;
  // The fixture leaves the service pointer null, and clear_window_state answers an error without
  // one. A local object is enough, since dispatch() drains the queue before it returns and no task
  // outlives the calls below.
  window_state::WindowStateService window(temp_.file("window-state-v1.json"),
                                          window_state::steady_clock(),
                                          window_state::write_window_state);
  services_.window_state = &window;

  Tokens tokens;
  tokens.values = {{"$HOME", home_}, {"$CHOSEN", chosen_}, {"$TEMP", temp_.path()}};
  // The page's first command creates the library; every other one works on it.
  const Dispatched empty = dispatch("load_persisted_state", "{}");
  // ASSERT, not EXPECT: the next lines dereference the answer and the parsed value, so the test
  // must stop here when either is absent.
  ASSERT_TRUE(empty.answer.has_value());
  auto state = json::parse_value(*empty.answer);
  ASSERT_TRUE(state.ok()) << *empty.answer;
  // Sending back the backup settings exactly as the store gave them spares the table a copy of
  // their fields.
  tokens.values.emplace_back("$BACKUP", json::to_json_text(*state.value().find("backup")));
  // The store leaves these to the page until it has chosen them; a full write needs them.
  json::Value& ui = *state.value().find("ui");
  // The reference points into the parsed state, so these calls change the state itself and the
  // later lookup of "ui" writes out the four values too.
  ui.set("locale", "ru");
  ui.set("feedDensity", "compact");
  ui.set("refreshIntervalMinutes", 30);
  ui.set("fontChoice", "system");
  tokens.values.emplace_back("$UI", json::to_json_text(*state.value().find("ui")));

  const Dispatched got = dispatch(route.name, tokens.apply(route.arguments));
  EXPECT_TRUE(got.handled);
  EXPECT_EQ(got.answers, 1);
  // The mode decides two things: how many tasks the call may queue, and whether the answer may
  // exist before the queue is run.
  if (route.mode == CommandMode::kSync) {
    // Equal texts at return and after the drain, together with no posted task, show that the whole
    // command ran inside the call.
    EXPECT_EQ(got.tasks_posted, 0u);
    EXPECT_EQ(got.at_return, got.answer) << "a sync command answers before the dispatcher returns";
  } else {
    // The fixture's database lane feeds the same queue as its task runner, so one filled place
    // counts as one task here. A handler that split its work into two posts at dispatch time would
    // fail.
    EXPECT_EQ(got.tasks_posted, 1u);
    EXPECT_EQ(got.at_return, std::nullopt) << "a task command must not answer inline";
  }
  ASSERT_TRUE(got.answer.has_value());
  std::string expected = tokens.apply(route.answer);
  // The test for dots at both ends comes first, because such a text would also satisfy the next
  // branch and then be compared with its leading dots still in it. Three characters are cut from
  // each side, hence the 6.
  if (expected.starts_with("...") && expected.ends_with("...")) {
    EXPECT_THAT(*got.answer, HasSubstr(expected.substr(3, expected.size() - 6)));
  } else if (expected.ends_with("...")) {
    // Leaves open what differs between runs. "error: ..." becomes the prefix "error: " and accepts
    // any failure text, and the socks5 row fixes the host but not the port.
    EXPECT_THAT(*got.answer, StartsWith(expected.substr(0, expected.size() - 3)));
  } else {
    EXPECT_EQ(*got.answer, expected);
  }
}

// Names each case after its command instead of a number. GoogleTest allows letters, digits and
// underscores here and refuses duplicates, so a command listed twice in kRoutes is noticed as
// well.
std::string route_name(const ::testing::TestParamInfo<Route>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, DispatchRoutes, ::testing::ValuesIn(kRoutes), route_name);

// Keeps both tables complete: a new command needs a row in kRoutes before this passes, and a row
// for a removed command fails it.
TEST(CommandTable, RoutesEveryCommandOfTheTableOnceAndNothingElse) {
  std::vector<std::string> routed;
  for (const CommandEntry& entry : command_table()) routed.emplace_back(entry.name);
  std::vector<std::string> tested;
  for (const Route& route : kRoutes) tested.emplace_back(route.name);
  // Sorting removes the order of the tables from the comparison but keeps repeated names, which a
  // set would swallow. A command entered twice in command_table() therefore still shows up as a
  // difference.
  std::sort(routed.begin(), routed.end());
  std::sort(tested.begin(), tested.end());
  EXPECT_EQ(routed, tested);
}

// The effects the answers above cannot show.
TEST_F(DispatchTest, CloseCommandsReachTheApplicationAndTheWatchdogGetsItsDelay) {
  EXPECT_EQ(dispatch("exit_application", "{}").answer, "null");
  // The fake records a posted exit as the plain code and an immediate one as 1000 plus the code. A
  // single 0 thus means one posted exit with code 0, where exit_now(0) would have left 1000.
  EXPECT_EQ(exit_->exits, std::vector<int>{0});
  // This is the largest 64-bit unsigned value. It must arrive digit for digit, which a detour
  // through a double could not give.
  EXPECT_EQ(dispatch("arm_shutdown_watchdog", R"({"delayMs":18446744073709551615})").answer,
            "null");
  EXPECT_EQ(watchdog_delays_, std::vector<std::uint64_t>{18446744073709551615ull});

  // From here on the fake fails to destroy the window. The handler must pass that reason on behind
  // its own message instead of answering null.
  exit_->destroy_error = "окно уже закрыто";
  EXPECT_EQ(dispatch("force_close_main_window", "{}").answer,
            "error: Не удалось принудительно закрыть главное окно: окно уже закрыто");
  // The fake counts the attempt before it fails, so 1 means that the handler tried once and did
  // not retry.
  EXPECT_EQ(exit_->destroys, 1);
}

TEST_F(DispatchTest, FileCommandsAskTheirDialogsAndWriteTheBackup) {
  // The content carries escaped quotes, so the file must hold the decoded text {"v":1} and not the
  // escaped form. The answer is the written path as a JSON string, with its quotes.
  const std::string backup = dispatch("write_automatic_backup",
                                      R"({"directory":")" + temp_.path() +
                                          R"(","fileName":"b.kavribackup","content":"{\"v\":1}"})")
                                 .answer.value();
  EXPECT_EQ(backup, "\"" + temp_.path() + "/b.kavribackup\"");
  EXPECT_EQ(kavri::testing::read_test_file(temp_.file("b.kavribackup")), "{\"v\":1}");

  // With "readerCopies" each marker is spliced with the library's stored copy (none here: the
  // article is not in this library); a control byte that opens no marker leaves no file.
  const auto spliced = [&](const std::string& name, const std::string& content) {
    return dispatch("write_automatic_backup",
                    R"({"directory":")" + temp_.path() + R"(","fileName":")" + name +
                        R"(","readerCopies":true,"content":")" + content + "\"}")
        .answer.value();
  };
  // Decoded, the content is a bracket, the byte 1, the string "gone" and a closing bracket. The
  // byte and the string after it form one marker, which an absent copy turns into an empty string,
  // leaving [""] in the file.
  EXPECT_EQ(spliced("c.kavribackup", R"([\u0001\"gone\"])"),
            "\"" + temp_.path() + "/c.kavribackup\"");
  EXPECT_EQ(kavri::testing::read_test_file(temp_.file("c.kavribackup")), "[\"\"]");
  // Here the byte 1 is followed by the bracket instead of a quoted string.
  EXPECT_THAT(spliced("d.kavribackup", R"([\u0001])"), StartsWith("error: "));
  EXPECT_FALSE(std::filesystem::exists(temp_.file("d.kavribackup")));

  dispatch("open_import_file", R"({"kind":"opml"})");
  dispatch("choose_backup_directory", "{}");
  EXPECT_THAT(dialogs_.asked(), HasSubstr("open:"));
  EXPECT_THAT(dialogs_.asked(), HasSubstr("folder:"));
  dispatch("choose_database_directory", "{}");
  // The database folder is asked for through a dialog object of its own. Exactly one title shows
  // that choose_backup_directory did not go through it.
  EXPECT_EQ(folder_dialog_.titles, std::vector<std::string>{"Папка локальной базы KAVRI"});
}

TEST_F(DispatchTest, ClearWindowStateNeedsTheRegisteredService) {
  // No service is registered yet, and the command still counts as handled: a known name with an
  // absent service is an error answer, not an unknown command.
  const Dispatched missing = dispatch("clear_window_state", "{}");
  EXPECT_TRUE(missing.handled);
  EXPECT_THAT(missing.answer.value(), StartsWith("error: "));
  EXPECT_THAT(missing.answer.value(), HasSubstr("window-state service"));

  const std::string path = temp_.file("window-state-v1.json");
  // The file must exist beforehand, or its absence at the end would prove nothing.
  kavri::testing::write_test_file(path, "{}");
  window_state::WindowStateService service(path, window_state::steady_clock(),
                                           window_state::write_window_state);
  services_.window_state = &service;
  const Dispatched cleared = dispatch("clear_window_state", "{}");
  EXPECT_EQ(cleared.at_return, "null");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(DispatchTest, ACallerWithoutAWebViewIsRefusedBeforeTheHandler) {
  // This command suits the check because its handler leaves a trace: had it run, the fake's
  // destroy count would be 1.
  const Dispatched got = dispatch("force_close_main_window", "{}", /*caller_has_webview=*/false);
  EXPECT_TRUE(got.handled);
  EXPECT_THAT(got.at_return.value(), StartsWith("error: "));
  EXPECT_THAT(got.at_return.value(), HasSubstr("web view"));
  EXPECT_EQ(exit_->destroys, 0);
}

// One row of the decoding table. Keys are checked in a fixed order, so {"url":...} for fetch_feed
// is reported as a missing etag although two more keys are absent. The row with
// 9223372036854775808 is one above the largest signed 64-bit value and so fails by range, not by
// type.
struct ArgumentCase {
  const char* name;
  const char* arguments;  // null: a bytes payload
  const char* answer;
};

// Each fails on the first argument that cannot be decoded; no handler runs.
const ArgumentCase kArgumentErrors[] = {
    {"fetch_feed", R"({"url":"https://a.test/feed"})",
     "error: invalid args `etag` for command `fetch_feed`: command fetch_feed missing required key "
     "etag"},
    {"arm_shutdown_watchdog", R"({"delayMs":-1})",
     "error: invalid args `delayMs` for command `arm_shutdown_watchdog`: invalid value: integer "
     "`-1`, expected u64"},
    {"arm_shutdown_watchdog", R"({"delayMs":1.5})",
     "error: invalid args `delayMs` for command `arm_shutdown_watchdog`: invalid type: floating "
     "point `1.5`, expected u64"},
    {"arm_shutdown_watchdog", R"({"delayMs":null})",
     "error: invalid args `delayMs` for command `arm_shutdown_watchdog`: invalid type: null, "
     "expected u64"},
    {"clear_stored_reader_cache", R"({"includeLibrary":1})",
     "error: invalid args `includeLibrary` for command `clear_stored_reader_cache`: invalid type: "
     "integer `1`, expected a boolean"},
    {"trim_stored_reader_cache", R"({"protectedArticleId":"a"})",
     "error: invalid args `maximumBytes` for command `trim_stored_reader_cache`: command "
     "trim_stored_reader_cache missing required key maximumBytes"},
    {"trim_stored_reader_cache", R"({"maximumBytes":9223372036854775808})",
     "error: invalid args `maximumBytes` for command `trim_stored_reader_cache`: invalid value: "
     "integer `9223372036854775808`, expected i64"},
    {"write_automatic_backup", R"({"directory":"/nowhere","fileName":"x.kavribackup"})",
     "error: invalid args `content` for command `write_automatic_backup`: command "
     "write_automatic_backup missing required key content"},
    {"load_persisted_state", R"({"includeAllBodies":"yes"})",
     "error: invalid args `includeAllBodies` for command `load_persisted_state`: invalid type: "
     "string \"yes\", expected a boolean"},
    {"save_persisted_state", R"({"state":5})",
     "error: invalid args `state` for command `save_persisted_state`: invalid type: integer `5`, "
     "expected struct PersistedState"},
    {"fetch_feed", nullptr,
     "error: invalid args `url` for command `fetch_feed`: command fetch_feed expected a value for "
     "key url but the IPC call used a bytes payload"},
    {"arm_shutdown_watchdog", nullptr,
     "error: invalid args `delayMs` for command `arm_shutdown_watchdog`: command "
     "arm_shutdown_watchdog expected a value for key delayMs but the IPC call used a bytes "
     "payload"},
    // Commands without keys never look at the arguments.
    {"get_system_region", nullptr, "\"RU\""},
    {"choose_backup_directory", nullptr, "null"},
};

class DispatchArguments : public DispatchTest,
                          public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(DispatchArguments, AnswerTheFirstFailureWithItsExactText) {
  const ArgumentCase& c = GetParam();
  // A null pointer has to become nullopt before dispatch() sees it, since a std::string may not be
  // built from null. dispatch() then leaves the bytes payload in place.
  const Dispatched got =
      dispatch(c.name, c.arguments ? std::optional<std::string>(c.arguments) : std::nullopt);
  EXPECT_TRUE(got.handled);
  EXPECT_EQ(got.answers, 1);
  EXPECT_EQ(got.answer, c.answer);
  // Several rows name the watchdog command with a bad delay, and a recorded delay would mean that
  // its handler ran all the same.
  EXPECT_TRUE(watchdog_delays_.empty());
}

// Without a name function the cases are numbered, because the same command stands in several rows
// and its name would not be unique.
INSTANTIATE_TEST_SUITE_P(Table, DispatchArguments, ::testing::ValuesIn(kArgumentErrors));

TEST_F(DispatchTest, OptionalFlagsTakeNullOrAbsenceAsNoValueAndExtraKeysAreIgnored) {
  // The last text also has a key that belongs to another command, with a type that command would
  // reject. It must be ignored, not decoded.
  for (const char* arguments : {R"({})", R"({"includeAllBodies":null})",
                                R"({"includeAllBodies":false,"extra":[1,2],"etag":5})"}) {
    EXPECT_THAT(dispatch("load_persisted_state", arguments).answer.value(),
                StartsWith(R"({"folders":[])"))
        << arguments;
  }
}

TEST_F(DispatchTest, NamesMatchOnlyByteForByte) {
  for (const char* name :
       {"Fetch_feed", "fetch_feed ", "fetch_fee", "fetch_feedd", "", "FETCH_FEED",
        "plugin:window|show", "Create_article_webview", "set_article_webview_visible "}) {
    // The arguments are complete for fetch_feed, so a refusal can come only from the name.
    const Dispatched got = dispatch(name, R"({"url":"","etag":"","lastModified":"","force":true})");
    EXPECT_FALSE(got.handled) << name;
    // An unhandled invocation does answer when it is destroyed, but dispatch() copies its result
    // before that, so the count here is the dispatcher's own.
    EXPECT_EQ(got.answers, 0) << name;
    EXPECT_EQ(got.tasks_posted, 0u) << name;
  }
  // The length is given because a plain literal would end at the NUL and yield the valid name. 11
  // is the ten characters of fetch_feed plus the NUL.
  const std::string with_nul("fetch_feed\0", 11);
  EXPECT_FALSE(dispatch(with_nul, "{}").handled);
}

// Calls invoke_dispatch directly, since the fixture's dispatch() would run the queue and the task
// has to stay unrun.
TEST_F(DispatchTest, ATaskDroppedUnrunAnswersThatItEndedWithoutAnAnswer) {
  std::optional<std::string> answer;
  {
    // The inner block ends the invocation's life while the task is still queued. That separates
    // the two possible sources of an answer: the invocation left behind and the responder now held
    // by the task.
    Invocation invocation{
        "load_persisted_state", json::Value::empty_object(), true,
        Responder("load_persisted_state", [&](Answer a) { answer = testing::answer_text(a); })};
    ASSERT_TRUE(invoke_dispatch(invocation, services_));
  }
  EXPECT_EQ(answer, std::nullopt) << "the moved-from invocation must not answer";
  // Destroys the task without calling it, and the responder it owns answers on destruction. A page
  // waiting for the command is thus told of the failure instead of waiting forever.
  tasks_.queue.clear();
  EXPECT_EQ(answer, "error: command load_persisted_state ended without an answer");
}

}  // namespace
}  // namespace kavri::app
