// @vitest-environment jsdom
// Site mode's synchronisation over the in-memory host: the page's reading side, reader view and
// Site-mode controller as the window builds them, a stage of known size, frames run by hand.
import { FakeHost } from "../host/fakeHost";
import { HostClient } from "../host/hostClient";
import { LibraryStore } from "../library/libraryStore";
import { PersistenceDriver } from "../persistence/persistenceDriver";
import { Toasts } from "../feedback/toasts";
import { Confirmations } from "../feedback/confirmation";
import { createReadingServices } from "../articles/readingServices";
import { createReaderServices } from "../reader/readerServices";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";
import type { Snapshot } from "../library/records";
import { createSiteServices } from "./siteServices";
import { fakeArticleBrowser } from "../host/fakeArticleBrowser";
import { AUDIO_FAILED, LINK_BLOCKED, OPEN_FAILED } from "./siteController";
import { SystemClock } from "../clock/clock";

const systemClock = new SystemClock();

const ARTICLES = [
  makeArticle("a1", "f1", { url: "https://one.example/a1" }),
  makeArticle("a2", "f1", { url: "https://one.example/a2" }),
  makeArticle("b1", "f2", { url: "https://two.example/b1" }),
];

function setUp(library: Partial<Snapshot> = {}) {
  const host = new FakeHost();
  const browser = fakeArticleBrowser(host);
  const store = new LibraryStore(makeSnapshot({ feeds: [makeFeed("f1"), makeFeed("f2")], articles: ARTICLES, ...library }));
  const client = new HostClient(host, new SystemClock(), () => store.get().ui.locale);
  const runtime = {
    store,
    client,
    clock: systemClock,
    persistence: new PersistenceDriver(client, store, new SystemClock()),
    toasts: new Toasts(),
    confirmations: new Confirmations(),
  };
  const { reading } = createReadingServices(runtime);
  const { reader } = createReaderServices(runtime, reading);
  let frames: Array<() => void> = [];
  const sizeWatchers: Array<() => void> = [];
  const delays: number[] = [];
  const toasts: string[] = [];
  const copied: string[] = [];
  const { site, blocker } = createSiteServices(
    { store: runtime.store, client: runtime.client, toasts: { showToast: (text) => toasts.push(text) } },
    reading,
    reader,
    {
      scripts: { contextMenu: (locale, theme, token) => `menu ${locale} ${theme} ${token}`, darkMode: async () => "dark script" },
      frame: (callback) => {
        frames.push(callback);
        return () => (frames = frames.filter((entry) => entry !== callback));
      },
      delay: async (ms) => void delays.push(ms),
      watchSize: (_element, changed) => {
        sizeWatchers.push(changed);
        return () => sizeWatchers.splice(sizeWatchers.indexOf(changed), 1);
      },
      writeClipboard: async (text) => void copied.push(text),
    },
  );
  const stop = site.start();
  const stage = document.createElement("div");
  let rect = { left: 240.4, top: 80.5, width: 700, height: 500 };
  stage.getBoundingClientRect = () =>
    ({ ...rect, x: rect.left, y: rect.top, right: 0, bottom: 0, toJSON: () => rect }) as DOMRect;
  const article = (id: string) => runtime.store.get().articles.find((entry) => entry.id === id)!;
  const open = (id: string) => reading.openArticle(article(id));
  const commands = () => host.calls.map((call) => call.command);
  const settled = () => vi.waitFor(() => expect(["ready", "error"]).toContain(site.get().status));
  const runFrames = () => {
    const due = frames;
    frames = [];
    for (const callback of due) callback();
  };
  const showSite = async (id: string) => {
    open(id);
    site.openSiteView();
    site.attachStage(stage);
    await settled();
  };
  return {
    host,
    browser,
    runtime,
    reading,
    reader,
    site,
    blocker,
    stage,
    setRect: (next: typeof rect) => (rect = next),
    open,
    showSite,
    settled,
    commands,
    runFrames,
    sizeWatchers,
    delays,
    toasts,
    copied,
    stop,
  };
}

test("the SITE tab opens the article in a new browser over the stage, then shows and focuses it", async () => {
  const { site, browser, commands, showSite, runtime } = setUp();
  await showSite("a1");
  expect(commands().filter((command) => /article_webview|content_blocker/.test(command))).toEqual([
    "create_article_webview",
    "set_article_webview_zoom",
    "configure_article_content_blocker",
    "set_article_webview_muted",
    "set_article_webview_visible",
    "focus_article_webview",
  ]);
  expect(browser).toMatchObject({ url: "https://one.example/a1", muted: true, visible: true, zoom: 1, adBlock: true });
  expect(browser.bounds).toEqual({ x: 240, y: 81, width: 700, height: 500 });
  expect(browser.darkModeScript).toBeNull();
  expect(browser.contextMenuScript).toBe(`menu ru light ${browser.token}`);
  expect(site.get()).toMatchObject({ status: "ready", siteArticleId: "a1", requestedAddress: "https://one.example/a1" });
  expect(runtime.store.get().ui.sourceViewModes).toEqual({ f1: "site" });
});

test("an article of the same host reuses the browser and navigates it; another host rebuilds it with a new token", async () => {
  const { browser, showSite, open, settled, host, reader } = setUp({
    ui: { ...makeSnapshot().ui, sourceViewModes: { f2: "site" } },
  });
  await showSite("a1");
  const token = browser.token;
  const created = browser.created;
  open("a2");
  expect(reader.get().viewMode).toBe("site");
  await vi.waitFor(() => expect(browser.url).toBe("https://one.example/a2"));
  await settled();
  expect(browser.created).toBe(created);
  expect(browser.token).toBe(token);
  expect(host.callsOf("navigate_article_webview").at(-1)!.args).toEqual({ articleUrl: "https://one.example/a2" });
  open("b1");
  await vi.waitFor(() => expect(browser.url).toBe("https://two.example/b1"));
  await settled();
  expect(browser.created).toBe(created + 1);
  expect(browser.token).not.toBe(token);
  expect(browser.token).toMatch(/^[0-9a-f]{32}$/);
});

test("a dialog hides the browser (muted, invisible) behind the paused message; closing it shows the browser a frame later", async () => {
  const { site, browser, showSite, runFrames, setRect, runtime } = setUp();
  runtime.store.update((state) => ({ ...state, ui: { ...state.ui, sourceWebsiteAudioModes: { f1: true } } }));
  await showSite("a1");
  expect(browser.muted).toBe(false);
  site.setOverlay(true, true);
  await vi.waitFor(() => expect(browser.visible).toBe(false));
  expect(browser.muted).toBe(true);
  expect(site.get()).toMatchObject({ status: "ready", dialogOpen: true });
  setRect({ left: 300, top: 90, width: 600, height: 400 });
  site.setOverlay(false, false);
  await Promise.resolve();
  expect(browser.visible).toBe(false);
  runFrames();
  await vi.waitFor(() => expect(browser.visible).toBe(true));
  expect(browser.muted).toBe(false);
  expect(browser.bounds).toEqual({ x: 300, y: 90, width: 600, height: 400 });
});

test("a menu over the toolbar hides the browser without the paused message", async () => {
  const { site, browser, showSite } = setUp();
  await showSite("a1");
  site.setOverlay(true, false);
  await vi.waitFor(() => expect(browser.visible).toBe(false));
  expect(site.get().dialogOpen).toBe(false);
});

test("fifty size changes in one frame send one bounds command; one during that command sends exactly one more", async () => {
  const { host, showSite, sizeWatchers, runFrames, setRect } = setUp();
  await showSite("a1");
  const bounds = () => host.callsOf("set_article_webview_bounds").length;
  const before = bounds();
  for (let index = 0; index < 50; index += 1) {
    setRect({ left: 240, top: 80, width: 700 - index, height: 500 });
    sizeWatchers[0]!();
  }
  const release = host.hold("set_article_webview_bounds");
  runFrames();
  await vi.waitFor(() => expect(bounds()).toBe(before + 1));
  expect(host.callsOf("set_article_webview_bounds").at(-1)!.args).toMatchObject({ width: 651 });
  setRect({ left: 240, top: 80, width: 640, height: 500 });
  sizeWatchers[0]!();
  runFrames();
  release();
  await vi.waitFor(() => expect(bounds()).toBe(before + 2));
  await new Promise((resolve) => setTimeout(resolve, 20));
  expect(bounds()).toBe(before + 2);
  expect(host.callsOf("set_article_webview_bounds").at(-1)!.args).toMatchObject({ width: 640 });
});

test("the page's zoom messages step the source's zoom; a payload it does not know is dropped", async () => {
  const { host, browser, showSite, runtime } = setUp();
  await showSite("a1");
  host.emit("kavri://article-zoom-request", "up");
  host.emit("kavri://article-zoom-request", "in");
  await vi.waitFor(() => expect(browser.zoom).toBe(1.1));
  expect(runtime.store.get().ui.sourceWebsiteZoomLevels).toEqual({ f1: 1.1 });
  host.emit("kavri://article-zoom-request", "reset");
  await vi.waitFor(() => expect(browser.zoom).toBe(1));
  expect(runtime.store.get().ui.sourceWebsiteZoomLevels).toEqual({});
});

test("the page's address: http and https replace the current one, anything else is ignored", async () => {
  const { host, site, showSite } = setUp();
  await showSite("a1");
  for (const ignored of ["about:blank", "not an address", 42, "file:///etc/passwd"])
    host.emit("kavri://article-url-changed", ignored);
  expect(site.get().currentAddress).toBe("https://one.example/a1");
  host.emit("kavri://article-url-changed", "https://one.example/a1/page-2");
  expect(site.get().currentAddress).toBe("https://one.example/a1/page-2");
  expect(site.shownAddress()).toBe("https://one.example/a1/page-2");
});

test("a reload after following links inside the page loads the requested address again", async () => {
  const { host, site, showSite, settled, browser } = setUp();
  await showSite("a1");
  host.emit("kavri://article-url-changed", "https://one.example/elsewhere");
  const created = browser.created;
  site.reloadSiteView();
  await vi.waitFor(() => expect(host.callsOf("navigate_article_webview")).toHaveLength(1));
  await settled();
  expect(host.callsOf("navigate_article_webview")[0]!.args).toEqual({ articleUrl: "https://one.example/a1" });
  expect(browser.created).toBe(created);
});

test("external addresses: a same-site link opens inside, a refused one is blocked, another site is offered, a search opens outside", async () => {
  const { host, site, showSite, toasts, browser } = setUp();
  await showSite("a1");
  host.emit("kavri://article-external-url", { url: "https://one.example/next", sameSite: true, kind: "link" });
  expect(site.get().requestedAddress).toBe("https://one.example/next");
  await vi.waitFor(() => expect(browser.url).toBe("https://one.example/next"));
  host.emit("kavri://article-external-url", { url: "https://refused.example/x", sameSite: false, kind: "link" });
  await vi.waitFor(() => expect(toasts).toEqual([LINK_BLOCKED]));
  expect(site.get().externalOffer).toBeNull();
  host.emit("kavri://article-external-url", { url: "https://Other.example/story", sameSite: false, kind: "link" });
  await vi.waitFor(() => expect(site.get().externalOffer).toEqual({ url: "https://other.example/story", host: "other.example" }));
  await vi.waitFor(() => expect(browser.visible).toBe(false));
  // The question is a dialog: the stage says the page is paused behind it, not a blank.
  expect(site.get()).toMatchObject({ status: "ready", dialogOpen: true });
  site.openLinkInside();
  expect(site.get().dialogOpen).toBe(false);
  expect(site.get()).toMatchObject({ safeMode: true, requestedAddress: "https://other.example/story", externalOffer: null });
  await vi.waitFor(() => expect(browser.url).toBe("https://other.example/story"));
  host.emit("kavri://article-external-url", { url: "https://www.google.com/search?q=kavri", sameSite: false, kind: "search" });
  await vi.waitFor(() => expect(host.openedUrls).toEqual(["https://www.google.com/search?q=kavri"]));
});

test("a same-site link while no article is selected does nothing", async () => {
  const { host, site, commands } = setUp();
  host.emit("kavri://article-external-url", { url: "https://one.example/next", sameSite: true, kind: "link" });
  await new Promise((resolve) => setTimeout(resolve, 10));
  expect(site.get().requestedAddress).toBe("");
  expect(commands().some((command) => command.includes("article_webview"))).toBe(false);
});

test("closing for maintenance while an open runs waits for it, closes its browser and answers 80 ms later", async () => {
  const { host, site, open, stage, browser, delays, reader } = setUp();
  const release = host.hold("configure_article_content_blocker");
  open("a1");
  site.openSiteView();
  site.attachStage(stage);
  await vi.waitFor(() => expect(host.callsOf("configure_article_content_blocker")).toHaveLength(1));
  let answered = false;
  const closing = site.closeArticleBrowser().then(() => (answered = true));
  await new Promise((resolve) => setTimeout(resolve, 10));
  expect(answered).toBe(false);
  release();
  await closing;
  expect(browser.open).toBe(false);
  expect(host.callsOf("close_article_webview")).toHaveLength(1);
  expect(delays).toEqual([80]);
  expect(site.get()).toMatchObject({ siteArticleId: null, requestedAddress: "", status: "idle" });
  expect(reader.get().viewMode).toBe("site");
});

test("a failed open shows its error under the display rule and a retry tries again", async () => {
  const { host, site, showSite, runtime } = setUp();
  host.failNext("create_article_webview", "Не удалось создать встроенный браузер: нет окна");
  await showSite("a1");
  expect(site.get()).toMatchObject({ status: "error", error: "Не удалось создать встроенный браузер: нет окна" });
  runtime.store.update((state) => ({ ...state, ui: { ...state.ui, locale: "en" } }));
  host.failNext("create_article_webview", "Не удалось создать встроенный браузер: нет окна");
  site.reloadSiteView();
  await vi.waitFor(() => expect(site.get().error).toBe(translateOpenFailed()));
  site.reloadSiteView();
  await vi.waitFor(() => expect(site.get().status).toBe("ready"));
  expect(site.get().error).toBe("");
});

function translateOpenFailed() {
  expect(OPEN_FAILED).toBe("Не удалось открыть страницу внутри _kavri.");
  return "Could not open the page inside _kavri.";
}

test("an address that is not http or https ends in the error status", async () => {
  const { site, showSite } = setUp({ articles: [makeArticle("a1", "f1", { url: "ftp://one.example/a1" })] });
  await showSite("a1");
  expect(site.get()).toMatchObject({ status: "error", error: "Встроенный просмотр поддерживает только HTTP и HTTPS." });
});

test("a per-source toggle rebuilds the browser on the page being shown", async () => {
  const { host, site, showSite, browser, runtime, settled } = setUp({ theme: "dark" });
  await showSite("a1");
  expect(browser.darkModeScript).toBe("dark script");
  host.emit("kavri://article-url-changed", "https://one.example/a1/comments");
  const created = browser.created;
  site.toggleSiteDark();
  await vi.waitFor(() => expect(browser.created).toBe(created + 1));
  await settled();
  expect(runtime.store.get().ui.sourceWebsiteDarkModes).toEqual({ f1: false });
  expect(browser).toMatchObject({ darkModeScript: null, url: "https://one.example/a1/comments" });
  site.toggleSiteMobile();
  await vi.waitFor(() => expect(browser.mobileMode).toBe(true));
  site.toggleSiteAdBlock();
  await vi.waitFor(() => expect(browser.adBlock).toBe(false));
  await settled();
  expect(runtime.store.get().ui).toMatchObject({
    sourceWebsiteMobileModes: { f1: true },
    sourceWebsiteAdBlockModes: { f1: false },
  });
});

test("in the light theme no page is darkened; switching the UI to dark rebuilds the open browser with the script", async () => {
  const { browser, showSite, runtime, settled } = setUp();
  await showSite("a1");
  expect(browser.darkModeScript).toBeNull();
  const created = browser.created;
  runtime.store.update((state) => ({ ...state, theme: "dark" }));
  await vi.waitFor(() => expect(browser.created).toBe(created + 1));
  await settled();
  expect(browser.darkModeScript).toBe("dark script");
  expect(browser.contextMenuScript).toContain(" dark ");
});

test("the sound button mutes at once; a failure keeps the choice and tells so", async () => {
  const { host, site, showSite, browser, runtime, toasts } = setUp();
  await showSite("a1");
  site.toggleSiteAudio();
  await vi.waitFor(() => expect(browser.muted).toBe(false));
  expect(runtime.store.get().ui.sourceWebsiteAudioModes).toEqual({ f1: true });
  host.failNext("set_article_webview_muted", "no audio");
  site.toggleSiteAudio();
  await vi.waitFor(() => expect(toasts).toContain(AUDIO_FAILED));
  expect(runtime.store.get().ui.sourceWebsiteAudioModes).toEqual({ f1: false });
});

test("the sound button while a browser opens: a failed mute of the opening browser tells so", async () => {
  const { host, site, open, stage, settled, toasts, runtime } = setUp();
  open("a1");
  const release = host.hold("configure_article_content_blocker");
  site.openSiteView();
  site.attachStage(stage);
  await vi.waitFor(() => expect(host.callsOf("configure_article_content_blocker")).toHaveLength(1));
  site.toggleSiteAudio();
  // Every mute fails from here on: the opening's own, which it lets pass, and the switch's.
  host.on("set_article_webview_muted", () => {
    throw "no audio";
  });
  release();
  await settled();
  await vi.waitFor(() => expect(toasts).toContain(AUDIO_FAILED));
  expect(runtime.store.get().ui.sourceWebsiteAudioModes).toEqual({ f1: true });
});

test("safe mode uses the global defaults and its own zoom; back to the article leaves it", async () => {
  const { site, showSite, browser, runtime, settled } = setUp();
  runtime.store.update((state) => ({
    ...state,
    ui: {
      ...state.ui,
      textScale: 1.2,
      sourceWebsiteAudioModes: { f1: true },
      sourceWebsiteMobileModes: { f1: true },
      sourceWebsiteZoomLevels: { f1: 1.5 },
    },
  }));
  await showSite("a1");
  expect(browser).toMatchObject({ muted: false, mobileMode: true, zoom: 1.5 });
  site.openSiteView("https://one.example/a1/elsewhere", true);
  await vi.waitFor(() => expect(browser.mobileMode).toBe(false));
  await settled();
  expect(browser).toMatchObject({ muted: true, zoom: 1.5 });
  site.stepSiteZoom(1);
  await vi.waitFor(() => expect(browser.zoom).toBe(1.6));
  site.resetSiteZoom();
  await vi.waitFor(() => expect(browser.zoom).toBe(1.2));
  expect(runtime.store.get().ui.sourceWebsiteZoomLevels).toEqual({ f1: 1.5 });
  site.openSiteView("https://one.example/a1");
  await vi.waitFor(() => expect(browser.mobileMode).toBe(true));
  expect(site.get().safeMode).toBe(false);
});

test("copying the address: the page's own once it reported one, with its notice", async () => {
  const { host, site, showSite, copied, toasts } = setUp();
  site.copySiteAddress();
  await showSite("a1");
  site.copySiteAddress();
  host.emit("kavri://article-url-changed", "https://one.example/a1#part");
  site.copySiteAddress();
  await vi.waitFor(() => expect(copied).toEqual(["https://one.example/a1", "https://one.example/a1#part"]));
  expect(toasts).toEqual(["Ссылка скопирована.", "Ссылка скопирована."]);
});

test("remembered view modes: SITE opens the next article of its source; remembering off starts every one in RSS", async () => {
  const { site, reader, open, runtime, showSite, settled } = setUp();
  await showSite("a1");
  open("a2");
  expect(reader.get().viewMode).toBe("site");
  expect(site.get()).toMatchObject({ siteArticleId: "a2", requestedAddress: "https://one.example/a2" });
  await settled();
  site.setRememberViewModes(false);
  expect(reader.get().viewMode).toBe("rss");
  expect(site.get().siteArticleId).toBeNull();
  open("a1");
  expect(reader.get().viewMode).toBe("rss");
  expect(runtime.store.get().ui).toMatchObject({ rememberSourceViewModes: false, sourceViewModes: { f1: "site" } });
  site.setRememberViewModes(true);
  open("a2");
  expect(reader.get().viewMode).toBe("rss");
  expect(runtime.store.get().ui.sourceViewModes).toEqual({ f1: "rss" });
});

test("the RSS and READER tabs leave Site mode and close the browser", async () => {
  const { site, reader, showSite, browser } = setUp();
  await showSite("a1");
  reader.showRssView();
  expect(site.get()).toMatchObject({ siteArticleId: null, status: "idle" });
  await vi.waitFor(() => expect(browser.open).toBe(false));
});

test("the window going away closes the browser and drops late event results", async () => {
  const { site, showSite, browser, stop, host, toasts } = setUp();
  await showSite("a1");
  const release = host.hold("validate_article_webview_url");
  host.emit("kavri://article-external-url", { url: "https://refused.example/", sameSite: false, kind: "link" });
  stop();
  await vi.waitFor(() => expect(browser.open).toBe(false));
  release();
  await new Promise((resolve) => setTimeout(resolve, 10));
  expect(toasts).toEqual([]);
  expect(site.get().externalOffer).toBeNull();
});
