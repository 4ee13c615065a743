import { FakeHost } from "./fakeHost";
import { HostClient } from "./hostClient";
import { WindowControls } from "./windowControls";
import { CloseRequestHook } from "./closeRequest";
import { SlowOperationLog } from "./perfLog";
import { SystemClock } from "../clock/clock";
import { FakeClock } from "../clock/fakeClock";
import { makeArticle, makeSnapshot } from "../library/testRecords";
import type { PersistedChanges } from "../library/persistedChanges";

describe("commands as sent", () => {
  test("fetch_feed without validators sends empty texts and force false, and is timed", async () => {
    const host = new FakeHost();
    host.on("fetch_feed", () => ({ items: [] }));
    const client = new HostClient(host, new SystemClock());
    await client.fetchFeed("https://example.com/feed");
    expect(host.callsOf("fetch_feed")[0]!.args).toEqual({
      url: "https://example.com/feed",
      etag: "",
      lastModified: "",
      force: false,
    });
    expect(client.slowOperations.entries().map((entry) => entry.name)).toEqual(["feed.fetch"]);
  });

  test("a change set carries each body once: its rows go with their body fields empty", async () => {
    const host = new FakeHost();
    const article = makeArticle("a:1", "a", { content: "body", readerHtml: "<p>copy</p>", read: true, favoriteAt: "t" });
    const body = {
      articleId: "a:1",
      content: "body",
      readerHtml: "<p>copy</p>",
      readerTitle: "",
      readerByline: "",
      readerSiteName: "",
      readerFetchedAt: "",
    };
    const { ui, backup } = makeSnapshot();
    const changes: PersistedChanges = {
      upsertFolders: [],
      deleteFolderIds: [],
      upsertFeeds: [],
      deleteFeedIds: [],
      upsertArticles: [article],
      upsertArticleBodies: [body],
      deleteArticleIds: [],
      theme: null,
      backup,
      ui,
    };
    await new HostClient(host, new SystemClock()).applyPersistedChanges(changes);
    const sent = host.callsOf("apply_persisted_changes")[0]!.args!.changes as PersistedChanges;
    const empty = { content: "", readerHtml: "", readerTitle: "", readerByline: "", readerSiteName: "", readerFetchedAt: "" };
    expect(sent.upsertArticles).toEqual([{ ...article, ...empty }]);
    expect(sent.upsertArticleBodies).toEqual([body]);
    // The page's own records are left whole.
    expect(changes.upsertArticles[0]).toBe(article);
  });

  test("article browser arguments are rounded, clamped and normalised before sending", async () => {
    const host = new FakeHost();
    for (const command of ["create_article_webview", "set_article_webview_zoom", "navigate_article_webview"])
      host.on(command, () => null);
    const client = new HostClient(host, new SystemClock());
    await client.createArticleWebview({ x: -3.4, y: 10.6, width: 0.2, height: 99.5 }, true);
    await client.setArticleWebviewZoom(Number.POSITIVE_INFINITY);
    await client.setArticleWebviewZoom(5);
    await client.navigateArticleWebview("HTTPS://Example.COM/a b");
    expect(host.calls.map((call) => call.args)).toEqual([
      { x: 0, y: 11, width: 1, height: 100, mobileMode: true },
      { zoomFactor: 1 },
      { zoomFactor: 3 },
      { articleUrl: "https://example.com/a%20b" },
    ]);
    await expect(client.validateArticleWebviewUrl("ftp://example.com/")).rejects.toThrow(
      "Встроенный просмотр поддерживает только HTTP и HTTPS.",
    );
    await expect(client.validateArticleWebviewUrl("not a url")).rejects.toBeInstanceOf(TypeError);
    expect(host.calls).toHaveLength(4);
  });

  test("cache figures are coerced to non-negative numbers", async () => {
    const host = new FakeHost();
    host.on("get_cache_stats", () => ({
      browserHttpBytes: -1,
      browserCodeBytes: null,
      browserGpuBytes: "5",
      browserServiceBytes: 7,
    }));
    host.on("get_stored_reader_cache_bytes", () => -5);
    const client = new HostClient(host, new SystemClock());
    expect(await client.cacheStats()).toEqual({
      browserHttpBytes: 0,
      browserCodeBytes: 0,
      browserGpuBytes: 0,
      browserServiceBytes: 7,
      browserTemporaryBytes: 0,
      browserSiteDataBytes: 0,
      browserProfileBytes: 0,
    });
    expect(await client.storedReaderCacheBytes()).toBe(0);
  });

  test("host errors reach the caller unchanged; a failed region falls back to the page's", async () => {
    const host = new FakeHost();
    host.failNext("relocate_database", "Не удалось перенести базу: занято");
    host.failNext("get_system_region", "no region");
    const client = new HostClient(host, new SystemClock());
    await expect(client.relocateDatabase("/tmp")).rejects.toBe("Не удалось перенести базу: занято");
    expect(typeof (await client.systemRegion())).toBe("string");
  });

  test("only the three zoom requests are passed on", async () => {
    const host = new FakeHost();
    const seen: string[] = [];
    await new HostClient(host, new SystemClock()).onArticleZoomRequest((request) => seen.push(request));
    for (const payload of ["in", "sideways", "out", 3, "reset"]) host.emit("kavri://article-zoom-request", payload);
    expect(seen).toEqual(["in", "out", "reset"]);
  });
});

describe("outside the shell", () => {
  const client = new HostClient(null, new SystemClock(), () => "en");

  test("the library is empty, writes do nothing, figures are zero", async () => {
    expect(await client.loadPersistedState()).toMatchObject({ folders: [], feeds: [], articles: [], theme: null });
    await expect(client.applyPersistedChanges({} as never)).resolves.toEqual([]);
    await expect(client.savePersistedState({} as never)).resolves.toBeUndefined();
    expect(await client.loadArticleBody("x")).toBeNull();
    expect(await client.storedReaderCacheBytes()).toBe(0);
    expect(Object.values(await client.cacheStats())).toEqual([0, 0, 0, 0, 0, 0, 0]);
    expect(await client.resetScope()).toEqual([]);
    expect(await client.resolveSafeMediaAsset("https://example.com/a.png")).toBe("");
    expect((await client.contentBlockerStatus()).ruleCount).toBe(23);
    const unlisten = await client.onArticleUrlChanged(() => undefined);
    expect(unlisten()).toBeUndefined();
  });

  test("the article browser and filter updates refuse; other commands fail", async () => {
    await expect(client.createArticleWebview({ x: 0, y: 0, width: 1, height: 1 }, false)).rejects.toThrow(
      "The embedded browser is available only in the local desktop app.",
    );
    await expect(new HostClient(null, new SystemClock()).closeArticleWebview()).rejects.toThrow(
      "Встроенный браузер доступен только в локальном приложении.",
    );
    await expect(client.updateContentBlockerFilters(true)).rejects.toThrow(
      "Обновление фильтров доступно только в локальном приложении.",
    );
    await expect(client.fetchFeed("https://example.com/")).rejects.toBeInstanceOf(Error);
  });
});

describe("window controls", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test("two quick maximise clicks send one request; a minimise waits for the settle poll", async () => {
    const host = new FakeHost();
    host.maximizeLag = 5;
    const controls = new WindowControls(host.window, new SystemClock());
    const first = controls.request("toggleMaximize");
    const second = controls.request("toggleMaximize");
    expect(second).toBe(first);
    const minimized = controls.request("minimize");
    await vi.advanceTimersByTimeAsync(60);
    expect(host.windowCalls).toEqual(["maximize"]);
    await vi.advanceTimersByTimeAsync(100);
    await minimized;
    expect(host.windowCalls).toEqual(["maximize", "minimize"]);
    const restore = controls.request("toggleMaximize");
    await vi.advanceTimersByTimeAsync(200);
    await restore;
    expect(host.windowCalls.at(-1)).toBe("unmaximize");
  });

  test("the settle poll gives up silently after 900 ms and a failure blocks nothing", async () => {
    const host = new FakeHost();
    host.maximizeLag = 10_000;
    const controls = new WindowControls(host.window, new SystemClock());
    const toggle = controls.request("toggleMaximize");
    await vi.advanceTimersByTimeAsync(899);
    host.window.minimize = () => Promise.reject(new Error("refused"));
    const minimize = controls.request("minimize");
    await vi.advanceTimersByTimeAsync(30);
    await expect(toggle).resolves.toBeUndefined();
    await expect(minimize).resolves.toBeUndefined();
    host.window.minimize = async () => void host.windowCalls.push("minimize");
    await controls.request("minimize");
    expect(host.windowCalls).toEqual(["maximize", "minimize"]);
  });
});

describe("close-request hook", () => {
  test("the page keeps the window open and runs its close flow; a forced close goes through", async () => {
    const host = new FakeHost();
    const hook = new CloseRequestHook();
    const flows: number[] = [];
    await hook.install(host, () => flows.push(1));
    expect(host.requestClose()).toBe(false);
    expect(flows).toEqual([1]);
    hook.beginForcedClose();
    expect(host.requestClose()).toBe(true);
    expect(flows).toEqual([1]);
  });
});

describe("slow-operation log", () => {
  test("records successes and failures, prints 120 ms and more, keeps 80", async () => {
    const debug = vi.spyOn(console, "debug").mockImplementation(() => undefined);
    const clock = new FakeClock();
    const log = new SlowOperationLog(clock);
    const run = (name: string, ms: number, fail = false) =>
      log.time(name, async () => {
        clock.advance(ms);
        if (fail) throw new Error("x");
        return name;
      });
    await run("fast", 119.94);
    await run("slow", 120);
    await expect(run("broken", 250.04, true)).rejects.toThrow("x");
    expect(log.entries().map((entry) => [entry.name, entry.durationMs])).toEqual([
      ["fast", 119.9],
      ["slow", 120],
      ["broken", 250],
    ]);
    expect(debug.mock.calls.map((call) => call[0])).toEqual(["[kavri:perf] slow: 120 ms", "[kavri:perf] broken: 250 ms"]);
    for (let index = 0; index < 78; index += 1) await run(`n${index}`, 1);
    expect(log.entries()).toHaveLength(80);
    expect(log.entries()[0]!.name).toBe("slow");
    debug.mockRestore();
  });
});
