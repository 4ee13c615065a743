// Messages posted to the page scheme: which requests are taken, refused or left to the page's
// handler; the caller's check before and after its body is read; a body parsed and dispatched as
// a script message is, with the same replies; a task's answer finishing the request later.
#include "platform/shell/posted_message.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "json/writer.h"
#include "platform/shell/bridge_message.h"

namespace kavri::platform {
namespace {

// The first header of exactly this name, letter case included. A missing header gives nullopt,
// which lets a test check that a header was not sent.
std::optional<std::string> header(const SchemeReply& reply, const std::string& name) {
  for (const auto& [key, value] : reply.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// A token counts only as 32 lower-case hexadecimal digits with nothing after them: the rows with
// capitals, with 31 digits and with a further "/x" are no messages. The method is compared by case
// as well, so "post" is not POST.
TEST(PostedMessageRequest, OnlyAPostToTheMessagePathIsAMessage) {
  struct Case {
    const char* method;
    const char* path;
    bool message;
    // Rows that are messages carry a refusal too, because refuse_unserved_request does not exempt
    // them. Whoever serves requests must therefore ask is_posted_message first.
    int refused;        // 0: the page's handler answers it
    // "POST" for the bare message path, "GET, HEAD" for the other refused paths, those of message
    // parts included.
    const char* allow;  // the Allow header of a refusal
  } cases[] = {
      {"POST", "/.kavri-message", true, 405, "POST"},
      {"GET", "/index.html", false, 0, nullptr},
      {"HEAD", "/.kavri-answer/abc", false, 0, nullptr},
      {"GET", "/.kavri-message", false, 405, "POST"},
      {"HEAD", "/.kavri-message", false, 405, "POST"},
      {"PUT", "/.kavri-message", false, 405, "POST"},
      {"POST", "/index.html", false, 405, "GET, HEAD"},
      {"POST", "/.kavri-message/", false, 405, "GET, HEAD"},
      {"DELETE", "/.kavri-answer/abc", false, 405, "GET, HEAD"},
      {"post", "/.kavri-message", false, 405, "POST"},
      // A message's parts: the first, a further one and the last, under a token this host gives.
      {"POST", "/.kavri-message-part", true, 405, "GET, HEAD"},
      {"POST", "/.kavri-message-part/0123456789abcdef0123456789abcdef", true, 405, "GET, HEAD"},
      {"POST", "/.kavri-message/0123456789abcdef0123456789abcdef", true, 405, "GET, HEAD"},
      {"POST", "/.kavri-message-part/", false, 405, "GET, HEAD"},
      {"POST", "/.kavri-message/0123456789ABCDEF0123456789ABCDEF", false, 405, "GET, HEAD"},
      {"POST", "/.kavri-message/0123456789abcdef0123456789abcde", false, 405, "GET, HEAD"},
      {"POST", "/.kavri-message-part/0123456789abcdef0123456789abcdef/x", false, 405, "GET, HEAD"},
      {"POST", "/.kavri-messages/0123456789abcdef0123456789abcdef", false, 405, "GET, HEAD"},
  };
  for (const Case& c : cases) {
    SchemeRequest request{.uri = std::string("kavri://app") + c.path,
                          .path = c.path,
                          .method = c.method,
                          .query = ""};
    EXPECT_EQ(is_posted_message(request), c.message) << c.method << " " << c.path;
    auto refused = refuse_unserved_request(request);
    ASSERT_EQ(refused.has_value(), c.refused != 0) << c.method << " " << c.path;
    // Rows without a refusal leave here, since their null allow must not be compared with a
    // string.
    if (!refused) continue;
    EXPECT_EQ(refused->status, c.refused);
    EXPECT_EQ(header(*refused, "Allow"), c.allow) << c.method << " " << c.path;
    EXPECT_FALSE(refused->body.empty());
  }
}

// Builds desks whose routes record each command and whose replies can be read as soon as a message
// is posted, except for "later", which needs the main context to be turned.
class PostedMessageDesk : public ::testing::Test {
 protected:
  // Makes the test's thread the owner of GLib's default main context, as the application's main
  // thread would be. TearDown must release it on the same thread.
  void SetUp() override { ASSERT_TRUE(g_main_context_acquire(g_main_context_default())); }
  void TearDown() override { g_main_context_release(g_main_context_default()); }

  // The routes a display test would give: "echo" answers its arguments, "big" a large answer,
  // "later" answers from a thread of its own, "plugin:" names are refused as the shell does;
  // every other name is unknown.
  MessageDesk desk(std::vector<std::string> origins = {"kavri://app"}) {
    BridgeRoutes routes;
    routes.dispatch = [this](command::Invocation& invocation) {
      // Recorded before the command is looked at, so an unknown command is listed as well; an
      // empty list proves that nothing came as far as dispatch.
      dispatched_.push_back(invocation.command);
      if (invocation.command == "echo") {
        json::Value* args = command::arguments_value(invocation.arguments);
        invocation.responder.answer(json::to_json_text(*args));
      } else if (invocation.command == "big") {
        // With its two quotes the answer is kHandedOverAnswerBytes + 2 bytes long, enough to be
        // handed over instead of sent in the reply.
        invocation.responder.answer("\"" + std::string(kHandedOverAnswerBytes, 'b') + "\"");
      } else if (invocation.command == "later") {
        // The invocation is only lent to this function, so the responder is moved into the thread,
        // which answers after dispatch has returned.
        std::thread([responder = std::move(invocation.responder)]() mutable {
          responder.answer(std::string("\"late\""));
        }).detach();
      } else {
        // False says that no such command exists; the page then gets "0Command nope not found" for
        // "nope".
        return false;
      }
      return true;
    };
    routes.page_operation = [this](const std::string& name, const json::Value&,
                                   command::Responder responder) {
      dispatched_.push_back(name);
      responder.answer(make_error("Command " + name + " not allowed by ACL"));
    };
    // With no function for reading elsewhere, the queue reads every text within take, whatever its
    // size. The handover is shared with the fixture so that a test can fetch a large answer from
    // it.
    return MessageDesk(std::make_shared<OrderedMessages>(std::move(routes), nullptr, nullptr),
                       std::move(origins), answers_);
  }

  // Takes TEXT from the main view on the page's origin; the replies given so far.
  void post(const MessageDesk& desk, const std::string& text,
            PostedCaller caller = {true, "kavri://app/index.html"}) {
    auto held = std::make_shared<std::string>(text);
    desk.take(caller, *held, held, [this](SchemeReply reply) { replies_.push_back(reply); });
  }

  // Posts TEXT to PATH of the page's origin, as bridge.cpp hands a request's body to the desk;
  // answers its reply.
  SchemeReply post_to(const MessageDesk& desk, const std::string& path, const std::string& text,
                      PostedCaller caller = {true, "kavri://app/index.html"}) {
    auto target = posted_target(
        SchemeRequest{.uri = "kavri://app" + path, .path = path, .method = "POST", .query = ""});
    EXPECT_TRUE(target.has_value()) << path;
    auto held = std::make_shared<std::string>(text);
    std::optional<SchemeReply> got;
    // The reply is written to a local by reference, so this helper suits only commands that answer
    // before take_posted returns; "later" has to go another way.
    desk.take_posted(*target, caller, *held, held, [&](SchemeReply reply) { got = reply; });
    EXPECT_TRUE(got.has_value()) << path;
    // If no reply came, the expectation above has failed and the test goes on with an empty reply.
    return got.value_or(SchemeReply{});
  }

  std::shared_ptr<AnswerHandover> answers_ = std::make_shared<AnswerHandover>();
  std::vector<std::string> dispatched_;
  std::vector<SchemeReply> replies_;
};

TEST_F(PostedMessageDesk, RefusesACallerOffTheMainViewOrItsOrigins) {
  const MessageDesk taker = desk({"kavri://app", "http://127.0.0.1:1420"});
  struct Case {
    PostedCaller caller;
    bool refused;
  } cases[] = {
      {{true, "kavri://app/index.html"}, false},
      {{true, "http://127.0.0.1:1420/"}, false},
      {{false, "kavri://app/index.html"}, true},
      {{true, std::nullopt}, true},
      {{true, "kavri://app.evil/index.html"}, true},
      {{true, "http://127.0.0.1:1421/"}, true},
      {{true, "about:blank"}, true},
  };
  for (const Case& c : cases) {
    const std::string shown = c.caller.address.value_or("(none)");
    auto refused = taker.refusal(c.caller);
    ASSERT_EQ(refused.has_value(), c.refused) << shown;
    if (refused) {
      EXPECT_EQ(refused->status, 403) << shown;
      EXPECT_EQ(refused->body, kCallerRefused);
    }
    // Checked again once the body is read: a refused caller's message is never dispatched.
    replies_.clear();
    post(taker, R"({"cmd":"echo","args":{}})", c.caller);
    ASSERT_EQ(replies_.size(), 1u) << shown;
    EXPECT_EQ(replies_[0].status, c.refused ? 403 : 200) << shown;
  }
  // Two of the seven callers are allowed, and each of those had its message dispatched once.
  EXPECT_EQ(dispatched_.size(), 2u);
}

// The first character of a reply tells success from failure, "1" before an answer and "0" before
// an error text. The HTTP status is 200 for both, so the page cannot rely on it to find a failed
// command.
TEST_F(PostedMessageDesk, DispatchesABodyAndRepliesAsTheScriptMessageHandler) {
  const MessageDesk taker = desk();
  struct Case {
    std::string text;
    std::string reply;
  } cases[] = {
      {R"({"cmd":"echo","args":{"text":"ёж"}})", "1{\"text\":\"ёж\"}"},
      {R"({"cmd":"nope"})", "0Command nope not found"},
      {R"({"cmd":"plugin:window|minimize","args":{}})",
       "0Command plugin:window|minimize not allowed by ACL"},
      {"", "0bridge message is not JSON"},
      {R"({"cmd":"echo","args":[]})", "0bridge message must be an object"},
  };
  for (const Case& c : cases) {
    replies_.clear();
    post(taker, c.text);
    ASSERT_EQ(replies_.size(), 1u) << c.text;
    const SchemeReply& reply = replies_[0];
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.starts_with(c.reply)) << reply.body;
    EXPECT_EQ(header(reply, "Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(header(reply, "Cache-Control"), "no-store");
    // The page's own origin is the only one allowed here, so no cross-origin header is sent.
    EXPECT_EQ(header(reply, "Access-Control-Allow-Origin"), std::nullopt);
  }
  // Three names for five texts: the empty one and the one whose args is an array are refused
  // before dispatch.
  EXPECT_EQ(dispatched_, (std::vector<std::string>{"echo", "nope", "plugin:window|minimize"}));
}

TEST_F(PostedMessageDesk, ALargeMessageIsReadWholeAndALargeAnswerHandedOver) {
  const MessageDesk taker = desk({"kavri://app", "http://127.0.0.1:1420"});
  // Past kDeferredMessageBytes the arguments stay in the posted body, which the desk keeps alive.
  const std::string content(3 * kDeferredMessageBytes, 'c');
  post(taker, R"({"cmd":"echo","args":{"content":")" + content + "\"}}");
  post(taker, R"({"cmd":"big","args":{}})");
  ASSERT_EQ(replies_.size(), 2u);
  EXPECT_EQ(replies_[0].body, "1{\"content\":\"" + content + "\"}");
  const std::string& handed = replies_[1].body;
  // A handed-over answer is announced as "2", the address to fetch it from, a space and the number
  // of parts.
  ASSERT_TRUE(handed.starts_with(std::string("2kavri://app") + std::string(kAnswerPath)))
      << handed.substr(0, 60);
  ASSERT_TRUE(handed.ends_with(" 1")) << handed;  // in one part
  const std::string path = handed.substr(12, handed.size() - 12 - 2);
  // Parts are numbered from 0, so this is the only one.
  auto answer = answers_->take(path + "/0");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->bytes.size(), kHandedOverAnswerBytes + 2);
  // The development server's page reads the replies too, and only it.
  for (const SchemeReply& reply : replies_) {
    EXPECT_EQ(header(reply, "Access-Control-Allow-Origin"), "http://127.0.0.1:1420");
  }
}

TEST_F(PostedMessageDesk, AMessagePostedInPartsIsTakenAsTheWholeMessage) {
  const MessageDesk taker = desk();
  const std::string content(3 * kDeferredMessageBytes, 'c');
  const std::string text = R"({"cmd":"echo","args":{"content":")" + content + "\"}}";
  // The first 20 bytes are {"cmd":"echo","args" and so no JSON by themselves. This part is posted
  // without a token, and the reply's body is the token for the parts that follow.
  const SchemeReply first = post_to(taker, std::string(kMessagePartPath), text.substr(0, 20));
  ASSERT_EQ(first.status, 200);
  const std::string& token = first.body;
  ASSERT_EQ(token.size(), 32u);
  EXPECT_TRUE(dispatched_.empty());
  // The cuts lie at 20 and at 20 + 70000 = 70020, so the whole text must be longer than that for
  // the last part to have any content.
  const SchemeReply middle =
      post_to(taker, std::string(kMessagePartPath) + "/" + token, text.substr(20, 70000));
  EXPECT_EQ(middle.status, 200);
  EXPECT_EQ(middle.body, "");
  // Posting to the message path instead of the part path marks the last part; only then is the
  // text put together and dispatched.
  const SchemeReply last =
      post_to(taker, std::string(kMessagePath) + "/" + token, text.substr(70020));
  EXPECT_EQ(last.status, 200);
  EXPECT_EQ(last.body, "1{\"content\":\"" + content + "\"}");
  EXPECT_EQ(dispatched_, std::vector<std::string>{"echo"});
  // The message is gone once taken: its token posts nothing more.
  const SchemeReply again = post_to(taker, std::string(kMessagePath) + "/" + token, "}");
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.body, "no message is being posted under this address");
  EXPECT_EQ(header(again, "Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(dispatched_.size(), 1u);
}

TEST_F(PostedMessageDesk, APartFromACallerThatMayNotCallIsRefusedAndNotKept) {
  const MessageDesk taker = desk();
  const SchemeReply refused =
      post_to(taker, std::string(kMessagePartPath), "{", {false, "kavri://app/index.html"});
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body, kCallerRefused);
  // An allowed caller begins this message and a refused one tries to end it. The two parts
  // together would be a valid echo, so the empty dispatched_ shows that the caller is checked for
  // the last part too.
  const std::string token = post_to(taker, std::string(kMessagePartPath), R"({"cmd":)").body;
  EXPECT_EQ(
      post_to(taker, std::string(kMessagePath) + "/" + token, R"("echo"})", {true, "about:blank"})
          .status,
      403);
  EXPECT_TRUE(dispatched_.empty());
}

TEST_F(PostedMessageDesk, ATaskAnswerFinishesTheRequestOnTheMainThread) {
  const MessageDesk taker = desk();
  std::thread::id finished_on;
  auto held = std::make_shared<std::string>(R"({"cmd":"later"})");
  // The callback refers to locals of this test, which stay alive because the loop below runs until
  // the reply has come.
  taker.take({true, "kavri://app/"}, *held, held, [&](SchemeReply reply) {
    finished_on = std::this_thread::get_id();
    replies_.push_back(std::move(reply));
  });
  while (replies_.empty()) g_main_context_iteration(nullptr, TRUE);
  // The answer was given on the detached thread, yet the reply has to arrive on the thread that
  // turns the main context.
  EXPECT_EQ(finished_on, std::this_thread::get_id());
  EXPECT_EQ(replies_[0].body, "1\"late\"");
}

}  // namespace
}  // namespace kavri::platform
