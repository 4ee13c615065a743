// Test support: the command services over fakes (a task runner that queues tasks for the test to
// run, scripted dialogs, a recording application exit, placement over a temporary folder, a
// resolver that knows no name) and one call of the dispatcher with what it answered.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_services.h"
#include "app/dispatcher.h"
#include "command/invocation.h"
#include "database_storage/tests/placement_fixture.h"
#include "database_storage/tests/scripted_folder_dialog.h"
#include "json/parse.h"
#include "media/media_limits.h"
#include "portability/tests/scripted_dialogs.h"
#include "sqlite/schema.h"
#include "url/testing/fake_resolver.h"

namespace kavri::app::testing {

class QueuedTasks final : public TaskRunner {
 public:
  void post(std::function<void()> task) override { queue.push_back(std::move(task)); }
  void run_all() {
    while (!queue.empty()) {
      auto task = std::move(queue.front());
      queue.pop_front();
      task();
    }
  }
  std::deque<std::function<void()>> queue;
};

// The database lane over the queued tasks: a filled place is queued at once, which keeps the
// order, since the test runs every task on its own thread one after another.
class QueuedLane final : public CommandLane {
 public:
  explicit QueuedLane(QueuedTasks& tasks) : tasks_(tasks) {}
  std::unique_ptr<LanePlace> take_place() override {
    class Place final : public LanePlace {
     public:
      explicit Place(QueuedTasks& tasks) : tasks_(tasks) {}
      void fill(std::function<void()> task) override { tasks_.post(std::move(task)); }

     private:
      QueuedTasks& tasks_;
    };
    return std::make_unique<Place>(tasks_);
  }

 private:
  QueuedTasks& tasks_;
};

class RecordingExit final : public close_flow::ApplicationExit {
 public:
  bool post_exit(int code) override {
    exits.push_back(code);
    return true;
  }
  void exit_now(int code) override { exits.push_back(1000 + code); }
  Status post_destroy_main_window() override {
    ++destroys;
    if (destroy_error) return make_error(*destroy_error);
    return {};
  }
  std::vector<int> exits;
  int destroys = 0;
  std::optional<std::string> destroy_error;
};

class RefusingImageFetcher final : public media::ImageFetcher {
 public:
  Result<std::unique_ptr<rss::CheckedResponse>> send(const rss::CheckedRequest&) override {
    ++sends;
    return make_error("no network in tests");
  }
  int sends = 0;
};

// What one dispatch gave: whether the name was handled, the answer (if any) at the moment
// invoke_dispatch returned, and the answer after the queued tasks ran.
struct Dispatched {
  bool handled = false;
  std::optional<std::string> at_return;
  std::optional<std::string> answer;
  std::size_t tasks_posted = 0;
  int answers = 0;
};

// "error: TEXT" for a failure, the JSON text for a success.
inline std::string answer_text(const Answer& answer) {
  return answer.ok() ? answer.value() : "error: " + answer.error().message;
}

class DispatchTest : public storage::testing::PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    // Each test has a library of its own, whose first load must create the tables.
    store::set_schema_ready(false);
    std::filesystem::create_directories(temp_.file("blocker"));
  }

  // ARGUMENTS is JSON text, or nothing for a bytes payload.
  Dispatched dispatch(const std::string& command, const std::optional<std::string>& arguments,
                      bool caller_has_webview = true) {
    auto seen = std::make_shared<Dispatched>();
    Invocation invocation{command, BytesPayload{}, caller_has_webview,
                          Responder(command, [seen](Answer answer) {
                            ++seen->answers;
                            seen->answer = answer_text(answer);
                          })};
    if (arguments) {
      auto parsed = json::parse_value(*arguments);
      EXPECT_TRUE(parsed.ok()) << *arguments;
      if (parsed.ok()) invocation.arguments = std::move(parsed).value();
    }
    const std::size_t queued = tasks_.queue.size();
    seen->handled = invoke_dispatch(invocation, services_);
    seen->at_return = seen->answer;
    seen->tasks_posted = tasks_.queue.size() - queued;
    tasks_.run_all();
    // Copied before the invocation goes: an unhandled one then answers its drop failure, which
    // is the test's and not the dispatcher's.
    return *seen;
  }

  QueuedTasks tasks_;
  QueuedLane lane_{tasks_};
  std::shared_ptr<RecordingExit> exit_ = std::make_shared<RecordingExit>();
  url::testing::FakeResolver resolver_;
  url::testing::LoopbackAllowingPolicy loopback_;
  RefusingImageFetcher images_;
  SystemClock clock_;
  content_blocker::ContentBlocker blocker_{[this] {
    content_blocker::ContentBlocker::Options options;
    options.clock = [this] { return timestamp_from(clock_.now()); };
    options.data_folder = [this]() -> Result<std::filesystem::path> {
      return std::filesystem::path(temp_.file("blocker"));
    };
    options.make_client = []() -> Result<std::unique_ptr<content_blocker::FilterListClient>> {
      return make_error("no filter lists in tests");
    };
    return options;
  }()};
  portability::testing::ScriptedDialogs dialogs_{std::nullopt};
  storage::testing::ScriptedFolderDialog folder_dialog_;
  std::vector<std::uint64_t> watchdog_delays_;
  media::ImageStore image_store_;
  media::ImageJobPermits image_permits_{media::kImageJobPermits};
  media::ImageJobThreads image_jobs_{media::kImageJobPermits};
  site_proxy::SiteRelay relay_{loopback_, resolver_};
  CommandServices services_{
      .tasks = tasks_,
      .database = lane_,
      .clock = clock_,
      .placement = fake_.services,
      .network = rss::NetworkAccess{resolver_},
      .media = {images_, image_store_, image_permits_, image_jobs_, url::public_address_policy()},
      .content_blocker = blocker_,
      .site_relay = relay_,
      .application = exit_,
      .arm_watchdog =
          [this](std::shared_ptr<close_flow::ApplicationExit> app, std::uint64_t delay) {
            EXPECT_EQ(app.get(), exit_.get());
            watchdog_delays_.push_back(delay);
          },
      .window_state = nullptr,
      .file_dialogs = dialogs_,
      .folder_dialog = folder_dialog_,
      .environment = [](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "LANG") return std::string("ru_RU.UTF-8");
        return std::nullopt;
      },
  };
};

}  // namespace kavri::app::testing
