import { FakeClock } from "../clock/fakeClock";
import { SystemClock } from "../clock/clock";
import { FetchTokens } from "./fetchTokens";
import { DRAW_EVERY_MS, refreshFeeds } from "./refreshFeeds";
import type { FetchFeed } from "./refreshFeeds";
import { Refresher } from "./refreshAll";
import { buildChangeSet } from "../persistence/changeSet";
import { makeArticle, makeFeed, makeFetchResult, makeSnapshot, memoryLibrary } from "../library/testRecords";
import type { FeedFetchResult, FeedItem, Snapshot } from "../library/records";

const systemClock = new SystemClock();

function item(id: string, overrides: Partial<FeedItem> = {}): FeedItem {
  return {
    id,
    title: `Item ${id}`,
    url: `https://example.com/${id}`,
    publishedAt: "2026-05-01T10:00:00Z",
    excerpt: "",
    content: "",
    imageUrl: "",
    ...overrides,
  };
}

const result = makeFetchResult;

/** A fetch that waits until the test lets each call answer, recording how many run at once. */
function heldFetch(answer: (url: string) => FeedFetchResult | Error) {
  const pending: Array<{ url: string; release: () => void }> = [];
  let inFlight = 0;
  const peaks: number[] = [];
  const fetch: FetchFeed = (url) => {
    inFlight += 1;
    peaks.push(inFlight);
    return new Promise((resolve, reject) => {
      pending.push({
        url,
        release: () => {
          inFlight -= 1;
          const value = answer(url);
          if (value instanceof Error) reject(value);
          else resolve(value);
        },
      });
    });
  };
  return { fetch, pending, peaks, inFlight: () => inFlight };
}

const settle = async () => {
  for (let round = 0; round < 10; round += 1) await Promise.resolve();
};

describe("generation tokens", () => {
  test("a newer token makes an older one stale; kinds are apart; an epoch change stales all", () => {
    const tokens = new FetchTokens();
    const first = tokens.takeFetchToken("a", "refresh");
    const history = tokens.takeFetchToken("a", "history");
    const second = tokens.takeFetchToken("a", "refresh");
    expect([
      tokens.fetchTokenCurrent("a", first),
      tokens.fetchTokenCurrent("a", second),
      tokens.fetchTokenCurrent("a", history),
    ]).toEqual([false, true, true]);
    tokens.setRetryWait("a", 3);
    tokens.invalidateFetches("a");
    expect([tokens.fetchTokenCurrent("a", second), tokens.fetchTokenCurrent("a", history), tokens.retryWait("a")]).toEqual([
      false,
      false,
      undefined,
    ]);
    const third = tokens.takeFetchToken("b", "refresh");
    tokens.invalidateFetches();
    expect(tokens.fetchTokenCurrent("b", third)).toBe(false);
    expect(tokens.takeFetchToken("b", "refresh")).toEqual({ epoch: 1, generation: 1, kind: "refresh" });
  });
});

describe("refreshFeeds", () => {
  test("13 feeds go as 6, 6 and 1; a batch starts only when the previous one has ended", async () => {
    const feeds = Array.from({ length: 13 }, (_, index) => makeFeed(`f${index}`));
    const library = memoryLibrary(makeSnapshot({ feeds }));
    const held = heldFetch((url) => result([item(url.slice(-6))]));
    const run = refreshFeeds({ library, fetchFeed: held.fetch, tokens: new FetchTokens(), clock: systemClock }, feeds);
    await settle();
    expect(library.state.feeds.every((feed) => feed.status === "refreshing")).toBe(true);
    const batches: number[] = [];
    while (held.pending.length > 0) {
      batches.push(held.pending.length);
      // Five of the six end; the next batch must not start before the sixth.
      const batch = held.pending.splice(0);
      batch.slice(0, -1).forEach((call) => call.release());
      await settle();
      expect(held.pending).toHaveLength(0);
      batch.at(-1)!.release();
      await settle();
    }
    expect(batches).toEqual([6, 6, 1]);
    expect(Math.max(...held.peaks)).toBe(6);
    await expect(run).resolves.toEqual({ successCount: 13, errorCount: 0 });
    expect(library.state.feeds.every((feed) => feed.status === "ok")).toBe(true);
    expect(library.state.articles).toHaveLength(13);
  });

  test("each batch lands and goes to the store while the next is fetched, drawn far less often; the end is drawn once written; the list ends in feed order", async () => {
    const feeds = Array.from({ length: 20 }, (_, index) => makeFeed(`f${index}`));
    const known = makeArticle("f0:known", "f0", { read: true });
    const library = memoryLibrary(makeSnapshot({ feeds, articles: [known] }));
    const held = heldFetch((url) => {
      const name = /f\d+/.exec(url)![0];
      return result([item(`${name}-1`), item(`${name}-2`), ...(name === "f0" ? [item("known")] : [])]);
    });
    const clock = new FakeClock();
    const merged: number[] = [];
    // Each merge is written before the window draws it, so that the store takes it meanwhile, and
    // after the next batch has gone out, so that the host fetches it meanwhile.
    const undrawnWhenWritten: boolean[] = [];
    const outWhenWritten: number[] = [];
    let endWrite = () => undefined as void;
    const batchMerged = () => {
      merged.push(library.state.articles.length);
      undrawnWhenWritten.push(library.drawn !== library.state);
      outWhenWritten.push(held.pending.length);
      return new Promise<void>((resolve) => (endWrite = resolve));
    };
    const deps = { library, fetchFeed: held.fetch, tokens: new FetchTokens(), batchMerged, clock };
    const run = refreshFeeds(deps, feeds);
    const endBatch = async (at: number) => {
      clock.set(at);
      held.pending.splice(0).forEach((call) => call.release());
      await settle();
    };
    await settle();
    const startDrawn = library.drawn;
    await endBatch(100);
    // The first six are in the library (a crash now keeps them) while the next ones are fetched;
    // the window still shows every feed refreshing.
    expect(held.pending).toHaveLength(6);
    expect(merged).toEqual([13]);
    expect(library.state.feeds.map((feed) => feed.status)).toEqual([...Array(6).fill("ok"), ...Array(14).fill("refreshing")]);
    expect(library.drawn).toBe(startDrawn);
    // The second batch is merged and written at once, and not drawn: the drawing is recent.
    await endBatch(200);
    expect(merged).toEqual([13, 25]);
    expect(library.drawn).toBe(startDrawn);
    // The third is drawn too: the last drawing is old enough.
    await endBatch(DRAW_EVERY_MS);
    expect(merged).toEqual([13, 25, 37]);
    expect(library.drawn).toBe(library.state);
    expect(held.pending).toHaveLength(2);
    // The last batch is drawn however soon it comes, but only once its write has ended.
    await endBatch(DRAW_EVERY_MS + 1);
    expect(merged).toEqual([13, 25, 37, 41]);
    expect(library.drawn).not.toBe(library.state);
    endWrite();
    await expect(run).resolves.toEqual({ successCount: 20, errorCount: 0 });
    expect(library.drawn).toBe(library.state);
    expect(undrawnWhenWritten).toEqual([true, true, true, true]);
    expect(outWhenWritten).toEqual([6, 6, 2, 0]);
    const ids = library.state.articles.map((article) => article.id);
    expect(ids).toEqual([...feeds.flatMap((feed) => [`${feed.id}:${feed.id}-1`, `${feed.id}:${feed.id}-2`]), "f0:known"]);
    expect(library.state.articles.at(-1)).toMatchObject({ read: true, title: "Item known" });
  });

  test("the list ends in feed order when each written batch's records are replaced, as a write lets their bodies go", async () => {
    const feeds = Array.from({ length: 13 }, (_, index) => makeFeed(`f${index}`));
    const old = makeArticle("f0:old", "f0");
    const library = memoryLibrary(makeSnapshot({ feeds, articles: [old] }));
    const fetchFeed: FetchFeed = (url) => {
      const name = /f\d+/.exec(url)![0];
      return Promise.resolve(result([item(`${name}-1`), item(`${name}-2`)]));
    };
    // Every record written is swapped for a twin without its body, as the persistence driver does.
    const batchMerged = () =>
      library.updateUndrawn((state) => ({ ...state, articles: state.articles.map((article) => ({ ...article, content: "" })) }));
    await refreshFeeds({ library, fetchFeed, tokens: new FetchTokens(), batchMerged, clock: systemClock }, feeds);
    const ids = library.state.articles.map((article) => article.id);
    expect(ids).toEqual([...feeds.flatMap((feed) => [`${feed.id}:${feed.id}-1`, `${feed.id}:${feed.id}-2`]), "f0:old"]);
  });

  test("a failing feed is marked error, the others still refresh", async () => {
    const feeds = [makeFeed("good"), makeFeed("bad"), makeFeed("also")];
    const library = memoryLibrary(makeSnapshot({ feeds }));
    const fetchFeed: FetchFeed = async (url) => {
      if (url.includes("bad")) throw "Источник ответил с кодом 500";
      return result([item(url)]);
    };
    await expect(refreshFeeds({ library, fetchFeed, tokens: new FetchTokens(), clock: systemClock }, feeds)).resolves.toEqual({
      successCount: 2,
      errorCount: 1,
    });
    expect(library.state.feeds.map((feed) => feed.status)).toEqual(["ok", "error", "ok"]);
    expect(library.state.articles).toHaveLength(2);
  });

  test("a feed unsubscribed during its refresh: the result is dropped and its articles do not come back", async () => {
    const feeds = [makeFeed("a"), makeFeed("b")];
    const tokens = new FetchTokens();
    const library = memoryLibrary(makeSnapshot({ feeds }));
    const held = heldFetch((url) => result([item(url.slice(-5))]));
    const run = refreshFeeds({ library, fetchFeed: held.fetch, tokens, clock: systemClock }, feeds);
    await settle();
    // The pane's unsubscribe: tokens first, then the feed goes.
    tokens.invalidateFetches("a");
    library.update((state) => ({ ...state, feeds: state.feeds.filter((feed) => feed.id !== "a") }));
    held.pending.splice(0).forEach((call) => call.release());
    await expect(run).resolves.toEqual({ successCount: 1, errorCount: 0 });
    expect(library.state.articles.map((article) => article.feedId)).toEqual(["b"]);
    expect(library.state.feeds.map((feed) => feed.id)).toEqual(["b"]);
  });

  test("a newer refresh of a feed makes the older one stale: the older result never lands", async () => {
    const feeds = [makeFeed("a")];
    const tokens = new FetchTokens();
    const library = memoryLibrary(makeSnapshot({ feeds }));
    let call = 0;
    const releases: Array<() => void> = [];
    const fetchFeed: FetchFeed = () => {
      call += 1;
      const title = `from call ${call}`;
      return new Promise((resolve) => releases.push(() => resolve(result([item("x", { title })]))));
    };
    const older = refreshFeeds({ library, fetchFeed, tokens, clock: systemClock }, feeds);
    const newer = refreshFeeds({ library, fetchFeed, tokens, clock: systemClock }, feeds);
    await settle();
    releases[1]!();
    await newer;
    releases[0]!();
    await expect(older).resolves.toEqual({ successCount: 0, errorCount: 0 });
    expect(library.state.articles.map((article) => article.title)).toEqual(["from call 2"]);
  });

  test("merge rules: marks and reader copy kept, vanished items stay, not-modified keeps historyExhausted", async () => {
    const feeds = [makeFeed("a", { historyExhausted: true, etag: "old" }), makeFeed("b", { historyExhausted: true })];
    const kept = makeArticle("a:1", "a", {
      title: "old title",
      read: true,
      favoriteAt: "2026-01-01T00:00:00Z",
      readerHtml: "<p>copy</p>",
    });
    const vanished = makeArticle("a:gone", "a");
    const library = memoryLibrary(makeSnapshot({ feeds, articles: [kept, vanished] }));
    const fetchFeed: FetchFeed = async (url, etag, lastModified, force) => {
      expect({ etag, lastModified, force }).toEqual({ etag: url.includes("/a.") ? "old" : "", lastModified: "", force: false });
      return url.includes("/a.")
        ? result([item("1", { title: "new title" })], { etag: "new" })
        : result([], { notModified: true });
    };
    await refreshFeeds(
      { library, fetchFeed, tokens: new FetchTokens(), clock: new FakeClock(new Date("2026-05-02T00:00:00Z")) },
      feeds,
      false,
    );
    const [first, second] = library.state.articles;
    expect(first).toMatchObject({
      id: "a:1",
      title: "new title",
      read: true,
      favoriteAt: "2026-01-01T00:00:00Z",
      readerHtml: "<p>copy</p>",
    });
    expect(second).toBe(vanished);
    const [a, b] = library.state.feeds;
    expect(a).toMatchObject({ historyExhausted: false, etag: "new", lastUpdated: "2026-05-02T00:00:00.000Z", name: "Feed a" });
    expect(b).toMatchObject({ historyExhausted: true, lastUpdated: "2026-05-02T00:00:00.000Z", status: "ok" });
  });

  test("a refresh never wipes the stored body or reader copy of an article whose body is not loaded", async () => {
    const feeds = [makeFeed("a")];
    // An old article as the start-up load gives it: its stored body is not loaded, so its texts are empty.
    const unloaded = makeArticle("a:old", "a", { content: "", readerHtml: "" });
    const base = makeSnapshot({ feeds, articles: [unloaded] });
    const library = memoryLibrary(base);
    const fetchFeed: FetchFeed = async () => result([item("old", { content: "Feed text", excerpt: "Feed text" })]);
    await refreshFeeds({ library, fetchFeed, tokens: new FetchTokens(), clock: systemClock }, feeds);
    const changes = buildChangeSet(base, library.state, { bodyLoaded: () => false });
    expect(changes?.upsertArticles.map((article) => article.id)).toEqual(["a:old"]);
    expect(changes?.upsertArticleBodies).toEqual([]);
  });

  test("the first batch is on its way before the feeds are drawn as refreshing", async () => {
    const feeds = Array.from({ length: 8 }, (_, index) => makeFeed(`f${index}`));
    const library = memoryLibrary(makeSnapshot({ feeds }));
    const held = heldFetch(() => result([]));
    const sentAtDraw: number[] = [];
    const update = library.update;
    library.update = (change) => {
      update(change);
      if (library.drawn.feeds.some((feed) => feed.status === "refreshing")) sentAtDraw.push(held.pending.length);
    };
    const run = refreshFeeds({ library, fetchFeed: held.fetch, tokens: new FetchTokens(), clock: systemClock }, feeds);
    expect(sentAtDraw).toEqual([6]);
    while (held.pending.length > 0) {
      held.pending.shift()!.release();
      await settle();
    }
    await run;
  });

  test("answers without bodies: merged bodiless, a known article keeps its body; told which came so; those bringing nothing new let go of once written", async () => {
    const feeds = [makeFeed("a"), makeFeed("b")];
    const known = makeArticle("a:1", "a", { content: "тело, что есть", read: true });
    const library = memoryLibrary(makeSnapshot({ feeds, articles: [known] }));
    let answer = 0;
    const fetchFeed: FetchFeed = async (_url, _etag, _modified, _force, feedId) => {
      answer += 1;
      // Feed a brings only what the library holds; feed b, two new articles.
      const items = feedId === "a" ? [item("1", { title: "Свежее a" })] : [item("1"), item("2")];
      return result(items, { keptTexts: answer, bodiesLeftOut: true });
    };
    const events: string[] = [];
    let written = false;
    const deps = {
      library,
      fetchFeed,
      tokens: new FetchTokens(),
      clock: systemClock,
      batchMerged: async () => {
        written = true;
      },
      bodiesLeftOut: async (ids: readonly string[]) => {
        events.push(`bodies ${ids.join(" ")}`);
      },
      releaseFetched: (answers: readonly number[]) => events.push(`release ${answers.join(" ")} written ${written}`),
    };
    await refreshFeeds(deps, feeds);
    await settle();
    const byId = new Map(library.state.articles.map((article) => [article.id, article]));
    expect(byId.get("a:1")).toMatchObject({ title: "Свежее a", content: "тело, что есть", read: true });
    expect([byId.get("b:1")!.content, byId.get("b:2")!.content]).toEqual(["", ""]);
    expect(events).toEqual(["bodies a:1 b:1 b:2", "release 1 written true"]);
  });

  test("forced refreshes send no validators; an empty list asks nothing", async () => {
    const fetchFeed = vi.fn<FetchFeed>(async () => result([]));
    const feeds = [makeFeed("a", { etag: "e", lastModified: "m" })];
    const library = memoryLibrary(makeSnapshot({ feeds }));
    await expect(refreshFeeds({ library, fetchFeed, tokens: new FetchTokens(), clock: systemClock }, [])).resolves.toEqual({
      successCount: 0,
      errorCount: 0,
    });
    await refreshFeeds({ library, fetchFeed, tokens: new FetchTokens(), clock: systemClock }, feeds, true);
    await refreshFeeds({ library, fetchFeed, tokens: new FetchTokens(), clock: systemClock }, feeds, false);
    expect(fetchFeed.mock.calls).toEqual([
      // Each fetch names the feed it is for, so that the host may keep the bodies for the write.
      ["https://example.com/a.xml", "", "", true, "a"],
      ["https://example.com/a.xml", "e", "m", false, "a"],
    ]);
  });
});

describe("refreshAll", () => {
  function refresher(state: Snapshot, fetchFeed: FetchFeed) {
    const toasts: string[] = [];
    const library = memoryLibrary(state);
    const instance = new Refresher({
      library,
      fetchFeed,
      tokens: new FetchTokens(),
      clock: systemClock,
      showToast: (text) => toasts.push(text),
      locale: () => "ru",
    });
    return { instance, toasts, library };
  }

  test("manual: a toast with the counts; automatic: only when something failed", async () => {
    const feeds = [makeFeed("a"), makeFeed("b")];
    const { instance, toasts } = refresher(makeSnapshot({ feeds }), async (url) => {
      if (url.includes("/b.")) throw "нет";
      return result([]);
    });
    await instance.refreshAll();
    await instance.refreshAll({ automatic: true });
    expect(toasts).toEqual(["Обновлено источников: 1. Ошибок: 1.", "Автообновление завершено. Ошибок: 1."]);
  });

  test("a second run while one goes is dropped silently; no feed asks for one first", async () => {
    const held = heldFetch(() => result([]));
    const { instance, toasts } = refresher(makeSnapshot({ feeds: [makeFeed("a")] }), held.fetch);
    const first = instance.refreshAll();
    await expect(instance.refreshAll({ automatic: true })).resolves.toBeNull();
    await settle();
    held.pending.splice(0).forEach((call) => call.release());
    await first;
    expect(instance.isRunning).toBe(false);
    const empty = refresher(makeSnapshot(), held.fetch);
    await empty.instance.refreshAll({ automatic: true });
    await empty.instance.refreshAll();
    expect(empty.toasts).toEqual(["Сначала добавьте хотя бы один источник."]);
    expect(toasts).toEqual(["Обновлено источников: 1. Ошибок: 0."]);
  });
});
