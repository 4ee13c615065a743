// The article browser's commands over a fake view: the order of their checks, the texts of their
// failures, what reaches the view and when the count of refused requests starts again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/dispatch_fixture.h"
#include "command/article_browser.h"

namespace kavri::app {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class FakeBrowser final : public command::ArticleBrowser {
 public:
  // Only the width, the mode and the proxy go into the record; std::to_string gives six decimals,
  // so a width of 300 reads "create 300.000000 mobile " followed by the proxy.
  Status create(const command::BrowserBounds& bounds, bool mobile,
                const std::string& proxy) override {
    calls.push_back("create " + std::to_string(bounds.width) + (mobile ? " mobile " : " ") + proxy);
    open = true;
    return {};
  }
  bool is_open() override { return open; }
  Status configure(const command::BrowserConfiguration& configuration) override {
    calls.push_back("configure " + configuration.article_address);
    configured = configuration;
    return {};
  }
  Status navigate(const std::string& address) override {
    calls.push_back("navigate " + address);
    return {};
  }
  Status set_zoom(double factor) override { return view("zoom " + std::to_string(factor)); }
  Status set_bounds(const command::BrowserBounds& b) override {
    return view("bounds " + std::to_string(b.x));
  }
  Status set_visible(bool visible) override { return view(visible ? "show" : "hide"); }
  Status set_muted(bool muted) override { return view(muted ? "mute" : "unmute"); }
  Status focus() override { return view("focus"); }
  Status close() override {
    calls.push_back("close");
    open = false;
    return {};
  }
  // The values fill the fields by position and all differ, so two fields exchanged on the way to
  // the JSON answer would show.
  Result<command::BrowserCacheStats> cache_stats() override {
    return command::BrowserCacheStats{1, 2, 3, 4, 10, 5, 99};
  }
  Status clear_cache() override { return make_error("failed to remove /x: busy"); }
  Status clear_site_data() override { return {}; }

  // A refused call is not recorded: calls holds only what an open view took.
  Status view(std::string call) {
    if (!open) return make_error("Article webview is not available");
    calls.push_back(std::move(call));
    return {};
  }

  bool open = false;
  std::vector<std::string> calls;
  command::BrowserConfiguration configured;
};

// 32 hexadecimal digits in both cases of letters; the token rows below depart from this by one
// character or one digit of length.
constexpr char kToken[] = "0123456789abcdef0123456789ABCDEF";

class ArticleBrowserCommandsTest : public testing::DispatchTest {
 protected:
  // The commands get a plain pointer to the fixture's own fake, which starts closed.
  // inside.example resolves to one address that passes and one loopback address, so a check that
  // looked only at the first answer would let it through.
  void SetUp() override {
    DispatchTest::SetUp();
    services_.article_browser = &browser_;
    resolver_.answer("news.example", {"203.0.113.7"});
    resolver_.answer("inside.example", {"203.0.113.8", "127.0.0.2"});
  }

  // A command that has not answered by the time dispatch returns gives "(no answer)", which fails
  // the comparison with a readable text.
  std::string run(const std::string& command, const std::string& arguments = "{}") {
    return dispatch(command, arguments).answer.value_or("(no answer)");
  }

  // The arguments are pasted into the JSON unescaped, so url and token must hold no quotes or
  // backslashes. dark is itself JSON: either null or a string with its quotes included.
  std::string configure(const std::string& url, const std::string& token = kToken,
                        const std::string& dark = "null", std::size_t menu_bytes = 10) {
    return run("configure_article_content_blocker",
               R"({"enabled":true,"articleUrl":")" + url + R"(","darkModeEnabled":true,)" +
                   R"("darkModeScript":)" + dark + R"(,"contextMenuScript":")" +
                   std::string(menu_bytes, 'm') + R"(","contextMenuToken":")" + token +
                   R"(","muted":true})");
  }

  FakeBrowser browser_;
};

TEST_F(ArticleBrowserCommandsTest, TheRectangleIsCheckedBeforeAnythingElse) {
  // The origin may not be negative and each side must be at least 1. In the last row x plus width
  // exceeds what a double can hold, and the rectangle still passes.
  struct Case {
    const char* rectangle;
    bool valid;
  } cases[] = {
      {R"("x":0,"y":0,"width":1,"height":1)", true},
      {R"("x":-0.5,"y":0,"width":100,"height":100)", false},
      {R"("x":0,"y":-1,"width":100,"height":100)", false},
      {R"("x":0,"y":0,"width":0.9,"height":100)", false},
      {R"("x":0,"y":0,"width":100,"height":0.5)", false},
      {R"("x":1e308,"y":0,"width":1e308,"height":100)", true},
  };
  for (const Case& c : cases) {
    std::string bounds = std::string("{") + c.rectangle + "}";
    // No view is open here, so a good rectangle gets as far as the missing view, while a bad one
    // is named first.
    EXPECT_EQ(run("set_article_webview_bounds", bounds),
              c.valid ? "error: Article webview is not available"
                      : "error: Article webview bounds are invalid")
        << c.rectangle;
    std::string create = std::string("{") + c.rectangle + R"(,"mobileMode":false})";
    std::string answer = run("create_article_webview", create);
    EXPECT_EQ(answer, c.valid ? "null" : "error: Article webview bounds are invalid")
        << c.rectangle;
    // A successful create opened the fake. Left open, it would answer "null" to the bounds command
    // of the last row, which expects a missing view.
    browser_.open = false;
  }
}

TEST_F(ArticleBrowserCommandsTest, CreationGoesThroughTheRelayAndReplacesTheView) {
  EXPECT_EQ(
      run("create_article_webview", R"({"x":0,"y":0,"width":300,"height":200,"mobileMode":true})"),
      "null");
  ASSERT_EQ(browser_.calls.size(), 1u);
  // Only the start is compared, because the relay's port follows it.
  EXPECT_THAT(browser_.calls[0], StartsWith("create 300.000000 mobile socks5://127.0.0.1:"));
  EXPECT_EQ(run("set_article_webview_visible", R"({"visible":false})"), "null");
  EXPECT_EQ(run("set_article_webview_muted", R"({"muted":true})"), "null");
  EXPECT_EQ(run("focus_article_webview"), "null");
  EXPECT_EQ(run("close_article_webview"), "null");
  // Closing twice is no error, and the second close reaches the view as well.
  EXPECT_EQ(run("close_article_webview"), "null");
  EXPECT_EQ(run("focus_article_webview"), "error: Article webview is not available");
  EXPECT_EQ(run("set_article_webview_muted", R"({"muted":false})"),
            "error: Article webview is not available");
  // The first entry, the creation checked above, is skipped. The focus and unmute sent after the
  // close were refused and so are missing.
  EXPECT_THAT(std::vector<std::string>(browser_.calls.begin() + 1, browser_.calls.end()),
              ElementsAre("hide", "mute", "focus", "close", "close"));
}

TEST_F(ArticleBrowserCommandsTest, TheZoomFactorIsCheckedEvenWithoutABrowser) {
  // Both limits, 0.5 and 3, are allowed: "not available" means that the factor passed and only the
  // view was missing.
  struct Case {
    const char* factor;
    const char* answer;
  } cases[] = {
      {"0.5", "error: Article webview is not available"},
      {"3", "error: Article webview is not available"},
      {"0.49", "error: Article webview zoom factor is invalid"},
      {"3.01", "error: Article webview zoom factor is invalid"},
      {"-1", "error: Article webview zoom factor is invalid"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run("set_article_webview_zoom", std::string(R"({"zoomFactor":)") + c.factor + "}"),
              c.answer)
        << c.factor;
  }
  browser_.open = true;
  EXPECT_EQ(run("set_article_webview_zoom", R"({"zoomFactor":3})"), "null");
}

TEST_F(ArticleBrowserCommandsTest, ConfigurationChecksComeInOrderAndTheFirstFailureIsTheAnswer) {
  browser_.open = true;
  // Each failing row has one bad argument, and the defaults keep the rest good. The size limits
  // are inclusive: 1000000 and 196608 bytes pass in the last row, one byte more fails. The quotes
  // around the dark mode script are JSON and do not count.
  struct Case {
    std::string answer;
    std::string url;
    std::string token = kToken;
    std::string dark = "null";
    std::size_t menu = 10;
  } cases[] = {
      {"error: Site mode only supports HTTP and HTTPS", "ftp://news.example/a"},
      {"error: Локальные и служебные адреса не поддерживаются.", "http://localhost/a"},
      {"error: Адреса со встроенным логином или паролем не поддерживаются.",
       "https://u:p@news.example/"},
      {"error: Доменное имя ведёт на локальный или служебный адрес и было заблокировано.",
       "https://inside.example/"},
      {"error: Dark mode script is too large", "https://news.example/a", kToken,
       "\"" + std::string(1000001, 'd') + "\""},
      {"error: Context menu script is too large", "https://news.example/a", kToken, "null", 196609},
      {"error: Context menu token is invalid", "https://news.example/a",
       "0123456789abcdef0123456789abcdeg"},
      {"error: Context menu token is invalid", "https://news.example/a", std::string(31, 'a')},
      {"error: Context menu token is invalid", "https://news.example/a", std::string(33, 'a')},
      {"null", "HTTPS://news.example/a", kToken, "\"" + std::string(1000000, 'd') + "\"", 196608},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(configure(c.url, c.token, c.dark, c.menu), c.answer) << c.url;
  }
  // Nine refused rows left no trace in the view. The one accepted address arrives as it was
  // written, its scheme still in capitals.
  ASSERT_EQ(browser_.calls.size(), 1u);
  EXPECT_EQ(browser_.calls[0], "configure HTTPS://news.example/a");
  EXPECT_TRUE(browser_.configured.content_blocker_enabled);
  // Asserted, since the next line dereferences the optional.
  ASSERT_TRUE(browser_.configured.cosmetic_script.has_value());
  EXPECT_THAT(*browser_.configured.cosmetic_script, HasSubstr("style"));
  EXPECT_EQ(browser_.configured.filter_lists, nullptr) << "the built-in set alone";
  EXPECT_TRUE(browser_.configured.muted);
  EXPECT_EQ(browser_.configured.context_menu_token, kToken);
  EXPECT_THAT(run("configure_article_content_blocker", R"({"enabled":true})"),
              HasSubstr("articleUrl"));
}

TEST_F(ArticleBrowserCommandsTest, WithoutABrowserTheCountOfRefusalsStays) {
  blocker_.count_blocked_request();
  blocker_.count_blocked_request();
  EXPECT_EQ(configure("https://news.example/a"), "error: Article webview is not available");
  EXPECT_EQ(run("navigate_article_webview", R"({"articleUrl":"https://news.example/b"})"),
            "error: Article webview is not available");
  // Both refused commands left the count at 2; it goes to zero only once a view is there to take
  // the command.
  EXPECT_EQ(blocker_.blocked_requests(), 2u);
  browser_.open = true;
  EXPECT_EQ(run("navigate_article_webview", R"({"articleUrl":"https://news.example/b"})"), "null");
  EXPECT_EQ(blocker_.blocked_requests(), 0u);
  // Raises the count from zero again, so that the reset by configure can be seen apart from the
  // one by navigate.
  blocker_.count_blocked_request();
  EXPECT_EQ(configure("https://news.example/a"), "null");
  EXPECT_EQ(blocker_.blocked_requests(), 0u);
  EXPECT_THAT(browser_.calls,
              ElementsAre("navigate https://news.example/b", "configure https://news.example/a"));
}

TEST_F(ArticleBrowserCommandsTest, ValidationAnswersTheNormalFormAndTouchesNoView) {
  // The answer is JSON text, hence the inner quotes; the host comes back in lower case and the
  // empty path as "/".
  EXPECT_EQ(run("validate_article_webview_url", R"({"articleUrl":"https://NEWS.example"})"),
            R"("https://news.example/")");
  EXPECT_EQ(run("validate_article_webview_url", R"({"articleUrl":"ftp://news.example/"})"),
            "error: Поддерживаются только адреса HTTP и HTTPS.");
  EXPECT_EQ(run("validate_article_webview_url", R"({"articleUrl":"https://inside.example/"})"),
            "error: Доменное имя ведёт на локальный или служебный адрес и было заблокировано.");
  EXPECT_THAT(run("validate_article_webview_url", R"({"articleUrl":"not an address"})"),
              StartsWith("error: "));
  // The fake was closed throughout, so validation needs no view either.
  EXPECT_TRUE(browser_.calls.empty());
}

TEST_F(ArticleBrowserCommandsTest, StorageCommandsAnswerTheViewsMeasuresAndFailures) {
  EXPECT_EQ(run("get_cache_stats"),
            R"({"browserHttpBytes":1,"browserCodeBytes":2,"browserGpuBytes":3,)"
            R"("browserServiceBytes":4,"browserTemporaryBytes":10,"browserSiteDataBytes":5,)"
            R"("browserProfileBytes":99})");
  // The view's own failure text is passed on whole behind "error: ".
  EXPECT_EQ(run("clear_embedded_browser_cache"), "error: failed to remove /x: busy");
  EXPECT_EQ(run("clear_embedded_browser_site_data"), "null");
}

TEST_F(ArticleBrowserCommandsTest, TaskCommandsRunOnTheTaskPoolAndViewCommandsAtOnce) {
  browser_.open = true;
  // Zero posted tasks means the command ran inside dispatch itself; the other two each go through
  // the pool, validation included although it touches no view.
  EXPECT_EQ(dispatch("set_article_webview_visible", R"({"visible":true})").tasks_posted, 0u);
  EXPECT_EQ(dispatch("get_cache_stats", "{}").tasks_posted, 1u);
  EXPECT_EQ(dispatch("validate_article_webview_url", R"({"articleUrl":"https://news.example/"})")
                .tasks_posted,
            1u);
}

}  // namespace
}  // namespace kavri::app
