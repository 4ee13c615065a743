// The table of the program's own commands: each name with its mode and the handler that decodes
// its arguments in their order, checks its injected values first and calls the module that does
// the work. A command joins the table when its module exists.
//
// The article browser's commands are rows of this same table, each handler a plain function like
// every other: create_article_webview, configure_article_content_blocker and
// navigate_article_webview (tasks: they wait for the relay and check the address on a worker,
// then ask the view), validate_article_webview_url (a task that touches no view),
// set_article_webview_zoom, set_article_webview_bounds, set_article_webview_visible,
// set_article_webview_muted, focus_article_webview and close_article_webview (main thread), and
// get_cache_stats, clear_embedded_browser_cache and clear_embedded_browser_site_data. Their
// handlers reach the view only through CommandServices::article_browser (the ArticleBrowser of
// command/article_browser.h, which the platform layer implements on the main thread), the relay
// through CommandServices::site_relay and the filters through CommandServices::content_blocker.
// None of them goes through the page operations, which are only the fixed window and opener
// operations.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <variant>

#include "app/command_arguments.h"
#include "app/command_services.h"
#include "command/invocation.h"

namespace kavri::app {

// kSync: on the main thread; kTask: on a task worker; kDatabase: the handler reads the
// arguments and makes the checks that need no database on a task worker, then its work waits on
// the database lane (command_pool.h) without holding a worker, and takes the lock there.
enum class CommandMode { kSync, kTask, kDatabase };

// What one run of a handler sees.
struct CommandCall {
  std::string_view command;
  CommandArguments& arguments;
  CommandServices& services;
  bool caller_has_webview;
};

using CommandHandler = Answer (*)(CommandCall& call);

// The answer of a database command given before the rest of its work, which goes on in its turn
// on the lane, so the next database command still waits for it (a write lets go of its connection
// there once the page has its answer).
struct AnswerThen {
  Answer answer;
  std::function<void()> then;
};

// What a database command's work on the lane gives: its answer, the rest of the command to
// finish on a task worker so that the lane goes on to the next command meanwhile (the load
// writes its large text there, after the lock is free), or its answer and what is left to do on
// the lane.
using LaneOutcome = std::variant<Answer, std::function<Answer()>, AnswerThen>;
using LaneWork = std::function<LaneOutcome()>;
// A failure answers at once, before the command has waited for anything.
using DatabaseHandler = Result<LaneWork> (*)(CommandCall& call);

struct CommandEntry {
  std::string_view name;
  CommandMode mode;
  // A DatabaseHandler exactly for kDatabase.
  std::variant<CommandHandler, DatabaseHandler> run;
};

std::span<const CommandEntry> command_table();

// The entry whose name equals NAME byte for byte, or null.
const CommandEntry* find_command(std::string_view name);

}  // namespace kavri::app
