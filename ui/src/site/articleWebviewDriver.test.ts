import { FakeHost } from "../host/fakeHost";
import { HostClient } from "../host/hostClient";
import {
  ArticleWebviewDriver,
  OUTSIDE_SHELL,
  SCHEME_REFUSED,
  checkArticleUrlScheme,
  clampBrowserZoom,
  newContextMenuToken,
  roundBrowserBounds,
} from "./articleWebviewDriver";
import type { OpenOptions } from "./articleWebviewDriver";
import { fakeArticleBrowser } from "../host/fakeArticleBrowser";
import { SystemClock } from "../clock/clock";

const OPTIONS: OpenOptions = {
  adBlockEnabled: true,
  darkModeEnabled: false,
  filterGeneration: "builtin",
  audioEnabled: false,
  mobileMode: false,
  zoomFactor: 1.25,
  locale: "ru",
  theme: "light",
};
const RECT = { left: 10, top: 20, width: 300, height: 200 };
const scripts = { contextMenu: (_l: string, _t: string, token: string) => `menu ${token}`, darkMode: async () => "dark" };

function setUp() {
  const host = new FakeHost();
  const browser = fakeArticleBrowser(host);
  let tokens = 0;
  const driver = new ArticleWebviewDriver(new HostClient(host, new SystemClock()), scripts, () =>
    String(++tokens).padStart(32, "0"),
  );
  return { host, browser, driver, commands: () => host.calls.map((call) => call.command) };
}

test.each([
  [0.04, 0.5],
  [3.06, 3],
  [1.25, 1.3],
  [1.349, 1.3],
  [0.95, 1],
  [Number.NaN, 1],
  [Number.POSITIVE_INFINITY, 1],
  ["1.5", 1],
])("zoom %s is sent as %s", (zoom, sent) => {
  expect(clampBrowserZoom(zoom)).toBe(sent);
});

test.each([
  [
    { left: -3.2, top: 5, width: 0.4, height: 10 },
    { x: 0, y: 5, width: 1, height: 10 },
  ],
  [
    { left: 10.5, top: 2.5, width: 99.5, height: 0 },
    { x: 11, y: 3, width: 100, height: 1 },
  ],
  [
    { left: -0.5, top: -7, width: 640.49, height: 480.5 },
    { x: 0, y: 0, width: 640, height: 481 },
  ],
])("the stage %o becomes the bounds %o", (rect, bounds) => {
  const rounded = roundBrowserBounds(rect);
  expect(rounded).toEqual(bounds);
  expect(Object.is(rounded.x, -0)).toBe(false);
});

test("only http and https addresses pass the scheme check, written as the parser writes them", () => {
  expect(checkArticleUrlScheme("HTTPS://Example.com/a b")).toBe("https://example.com/a%20b");
  expect(() => checkArticleUrlScheme("ftp://example.com/")).toThrow(SCHEME_REFUSED);
  expect(() => checkArticleUrlScheme("javascript:alert(1)")).toThrow(SCHEME_REFUSED);
  expect(() => checkArticleUrlScheme("not an address")).toThrow(TypeError);
});

test("a context-menu token is 32 lowercase hexadecimal digits, new each time", () => {
  const first = newContextMenuToken();
  expect(first).toMatch(/^[0-9a-f]{32}$/);
  expect(newContextMenuToken()).not.toBe(first);
});

test("an open creates, zooms and configures the browser in that order", async () => {
  const { browser, driver, host, commands } = setUp();
  const handle = await driver.openArticleBrowser("https://news.example/a", RECT, { ...OPTIONS, darkModeEnabled: true });
  expect(commands()).toEqual(["create_article_webview", "set_article_webview_zoom", "configure_article_content_blocker"]);
  expect(host.callsOf("create_article_webview")[0]!.args).toEqual({ x: 10, y: 20, width: 300, height: 200, mobileMode: false });
  expect(browser.zoom).toBe(1.3);
  expect(host.callsOf("configure_article_content_blocker")[0]!.args).toEqual({
    enabled: true,
    articleUrl: "https://news.example/a",
    darkModeEnabled: true,
    darkModeScript: "dark",
    contextMenuScript: `menu ${browser.token}`,
    contextMenuToken: browser.token,
    muted: true,
  });
  expect(handle.siteHostname).toBe("news.example");
  expect(handle.contextMenuLocale).toBe("ru");
});

test("a failing step of an open closes the half-built browser and activates nothing", async () => {
  const { host, browser, driver, commands } = setUp();
  const first = await driver.openArticleBrowser("https://a.example/", RECT, OPTIONS);
  host.failNext("configure_article_content_blocker", "Скрипт контекстного меню слишком большой.");
  await expect(driver.openArticleBrowser("https://b.example/", RECT, OPTIONS)).rejects.toBe(
    "Скрипт контекстного меню слишком большой.",
  );
  expect(commands().at(-1)).toBe("close_article_webview");
  expect(browser.open).toBe(false);
  // The failed open took no token: the first handle is still the active one.
  // The failed open took no token: the first handle still acts (the host answers it has no browser).
  const before = host.calls.length;
  await expect(first.setMuted(false)).rejects.toBe("Article webview is not available");
  expect(host.calls.length).toBe(before + 1);
});

test("two opens back to back: the second waits, the first handle turns inert and its close sends nothing", async () => {
  const { host, driver, commands } = setUp();
  const release = host.hold("configure_article_content_blocker");
  const first = driver.openArticleBrowser("https://a.example/", RECT, OPTIONS);
  const second = driver.openArticleBrowser("https://b.example/", RECT, OPTIONS);
  await vi.waitFor(() => expect(host.callsOf("configure_article_content_blocker")).toHaveLength(1));
  expect(host.callsOf("create_article_webview")).toHaveLength(1);
  release();
  const [older, newer] = await Promise.all([first, second]);
  expect(host.callsOf("create_article_webview")).toHaveLength(2);
  const sent = host.calls.length;
  await older.setMuted(false);
  await older.navigate("https://a.example/next");
  await older.show();
  await older.resize(RECT);
  await older.focus();
  await older.close();
  expect(host.calls.length).toBe(sent);
  await newer.close();
  expect(commands().slice(-2)).toEqual(["set_article_webview_muted", "close_article_webview"]);
  await newer.close();
  expect(commands().filter((command) => command === "close_article_webview")).toHaveLength(1);
});

test("hide mutes before it hides; chain commands keep their order behind a slow navigation", async () => {
  const { host, driver, commands } = setUp();
  const handle = await driver.openArticleBrowser("https://a.example/", RECT, OPTIONS);
  host.calls.length = 0;
  const release = host.hold("navigate_article_webview");
  const navigation = handle.navigate("https://a.example/b");
  const hidden = handle.hide();
  await vi.waitFor(() => expect(host.callsOf("navigate_article_webview")).toHaveLength(1));
  const resized = handle.resize({ left: 1, top: 1, width: 50, height: 50 });
  await resized;
  expect(commands()).toEqual(["navigate_article_webview", "set_article_webview_bounds"]);
  release();
  await Promise.all([navigation, hidden]);
  expect(commands()).toEqual([
    "navigate_article_webview",
    "set_article_webview_bounds",
    "set_article_webview_muted",
    "set_article_webview_visible",
  ]);
  await expect(handle.navigate("file:///etc/passwd")).rejects.toThrow(SCHEME_REFUSED);
});

test("a burst of bounds keeps one command in flight and sends only the newest after it", async () => {
  const { host, driver } = setUp();
  const handle = await driver.openArticleBrowser("https://a.example/", RECT, OPTIONS);
  const release = host.hold("set_article_webview_bounds");
  const waits = Array.from({ length: 50 }, (_, index) => handle.resize({ left: index, top: 0, width: 100, height: 100 }));
  await vi.waitFor(() => expect(host.callsOf("set_article_webview_bounds")).toHaveLength(1));
  release();
  await Promise.all(waits);
  expect(host.callsOf("set_article_webview_bounds").map((call) => call.args!.x)).toEqual([0, 49]);
});

test("a failed bounds command ends the loop; the pending bounds go out with the next resize", async () => {
  const { host, driver } = setUp();
  const handle = await driver.openArticleBrowser("https://a.example/", RECT, OPTIONS);
  host.failNext("set_article_webview_bounds", "bounds refused");
  await expect(handle.resize({ left: 1, top: 0, width: 10, height: 10 })).rejects.toBe("bounds refused");
  await handle.resize({ left: 2, top: 0, width: 10, height: 10 });
  expect(host.callsOf("set_article_webview_bounds").map((call) => call.args!.x)).toEqual([1, 2]);
});

test("outside the application shell opening and validating fail, and the listeners register nothing", async () => {
  const driver = new ArticleWebviewDriver(new HostClient(null, new SystemClock()), scripts);
  await expect(driver.openArticleBrowser("https://a.example/", RECT, OPTIONS)).rejects.toThrow(OUTSIDE_SHELL);
  await expect(driver.validateArticleUrl("https://a.example/")).rejects.toThrow(OUTSIDE_SHELL);
  const remove = await driver.onZoomRequest(() => undefined);
  expect(() => remove()).not.toThrow();
});

test("validation answers the host's normalised address or its refusal", async () => {
  const { driver } = setUp();
  await expect(driver.validateArticleUrl("https://Other.example/x")).resolves.toBe("https://other.example/x");
  await expect(driver.validateArticleUrl("https://refused.example/")).rejects.toBe(
    "Локальные и служебные адреса не поддерживаются.",
  );
  await expect(driver.validateArticleUrl("mailto:a@b.c")).rejects.toThrow(SCHEME_REFUSED);
});
