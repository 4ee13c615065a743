import { FetchTokens } from "./fetchTokens";
import { HISTORY_RETRY_WAIT_MS, OlderPages, pageAddress, scopeFeeds } from "./olderPages";
import type { PagingView } from "./olderPages";
import { makeArticle, makeFeed, makeFetchResult, makeSnapshot, memoryLibrary } from "../library/testRecords";
import type { Feed, FeedFetchResult, FeedItem, Snapshot } from "../library/records";
import { FakeClock } from "../clock/fakeClock";

function item(id: string, publishedAt: string): FeedItem {
  return { id, title: id, url: `https://site.test/${id}`, publishedAt, excerpt: "", content: "", imageUrl: "" };
}

const page = (items: FeedItem[]) => makeFetchResult(items, { title: "" });

const ALL: PagingView = { selection: "all", search: "", dateFilter: { mode: "any" } };

/** One feed "f" with one known article of 1 May, at https://site.test/feed. */
function oneFeed(overrides: Partial<Feed> = {}) {
  return makeSnapshot({
    feeds: [makeFeed("f", { url: "https://site.test/feed", ...overrides })],
    articles: [makeArticle("f:known", "f", { url: "https://site.test/known", publishedAt: "2026-05-01T00:00:00Z" })],
  });
}

function setup(library: Snapshot, fetchFeed: (url: string) => Promise<FeedFetchResult>, clock = new FakeClock(1_000_000)) {
  const access = memoryLibrary(library);
  const tokens = new FetchTokens();
  const added: string[] = [];
  const urls: string[] = [];
  const older = new OlderPages({
    library: access,
    tokens,
    clock,
    fetchFeed: (url) => {
      urls.push(url);
      return fetchFeed(url);
    },
    pageAdded: (key) => added.push(key),
  });
  return { access, tokens, older, added, urls, clock };
}

describe("page addresses", () => {
  test.each([
    ["https://site.test/feed", 2, "page", "https://site.test/feed?page=2"],
    ["https://site.test/feed?page=7&x=1", 8, "page", "https://site.test/feed?page=8&x=1"],
    ["https://site.test/feed?page=7&x=1", 8, "paged", "https://site.test/feed?x=1&paged=8"],
    ["https://site.test/feed?paged=3#top", 4, "page", "https://site.test/feed?page=4#top"],
    ["https://site.test/feed?tag=a%20b&list=x,y", 2, "page", "https://site.test/feed?tag=a%20b&list=x,y&page=2"],
    ["https://site.test/feed?q=a+b&page=1&x=%2C&page=5", 2, "page", "https://site.test/feed?q=a+b&page=2&x=%2C"],
    ["https://site.test/feed?", 2, "paged", "https://site.test/feed?paged=2"],
  ] as const)("%s, page %i as %s: %s", (address, number, name, expected) => {
    expect(pageAddress(address, number, name)).toBe(expected);
  });

  test("an address that does not parse fails", () => {
    expect(() => pageAddress("not an address", 2, "page")).toThrow();
  });
});

describe("the scope of a view", () => {
  const library = makeSnapshot({
    feeds: [makeFeed("a", { folderId: "x" }), makeFeed("b"), makeFeed("gone", { subscribed: false, folderId: "x" })],
  });
  test.each([
    [ALL, ["a", "b"]],
    [{ ...ALL, selection: "feed:b" }, ["b"]],
    [{ ...ALL, selection: "folder:x" }, ["a"]],
    [{ ...ALL, selection: "unread" }, []],
    [{ ...ALL, selection: "today" }, []],
    [{ ...ALL, selection: "favorites" }, []],
    [{ ...ALL, selection: "read-later" }, []],
    [{ ...ALL, search: "x" }, []],
    [{ ...ALL, dateFilter: { mode: "exact" } }, []],
  ] as const)("%o pages %o", (view, ids) => {
    expect(scopeFeeds(library.feeds, view).map((feed) => feed.id)).toEqual(ids);
  });
});

describe("loading older pages", () => {
  test("a site that ignores both parameters gives the first page again: exhausted after one attempt", async () => {
    const { older, access, urls } = setup(oneFeed(), () => Promise.resolve(page([item("known", "2026-05-01T00:00:00Z")])));
    await older.loadOlderPages(ALL, "key");
    expect(urls).toEqual(["https://site.test/feed?page=2", "https://site.test/feed?paged=2"]);
    expect(access.state.feeds[0]).toMatchObject({ historyPage: 1, historyExhausted: true });
    expect(older.status(ALL)).toEqual({ hasScope: true, anyCanPage: false, anyReady: false });
    urls.length = 0;
    await older.loadOlderPages(ALL, "key");
    expect(urls).toEqual([]);
  });

  test("a site whose page answer is not a feed pages through paged; older items arrive read", async () => {
    const { older, access, added, urls } = setup(oneFeed(), (url) =>
      url.includes("paged=")
        ? Promise.resolve(page([item("old-1", "2026-04-01T00:00:00Z"), item("old-2", "2026-03-01T00:00:00Z")]))
        : Promise.reject(new Error("На этом сайте не найден рабочий RSS, Atom или JSON Feed.")),
    );
    await older.loadOlderPages(ALL, "key");
    expect(urls).toEqual(["https://site.test/feed?page=2", "https://site.test/feed?paged=2"]);
    expect(access.state.feeds[0]).toMatchObject({ historyPage: 2, historyExhausted: false });
    expect(access.state.articles.map((article) => [article.id, article.read])).toEqual([
      ["f:known", false],
      ["f:old-1", true],
      ["f:old-2", true],
    ]);
    expect(added).toEqual(["key"]);
  });

  test("a page that brings items is the only name tried", async () => {
    const { older, urls } = setup(oneFeed(), () => Promise.resolve(page([item("old", "2026-01-01T00:00:00Z")])));
    await older.loadOlderPages(ALL, "key");
    expect(urls).toEqual(["https://site.test/feed?page=2"]);
  });

  test("only what is older than everything known stays, without repeats of the page or of known addresses", async () => {
    const { older, access } = setup(oneFeed(), () =>
      Promise.resolve(
        page([
          item("newer", "2026-06-01T00:00:00Z"),
          item("old", "2026-02-01T00:00:00Z"),
          item("old", "2026-01-01T00:00:00Z"),
          { ...item("same-address", "2026-01-01T00:00:00Z"), url: "https://site.test/known#again" },
          item("undated", "no date"),
        ]),
      ),
    );
    await older.loadOlderPages(ALL, "key");
    expect(access.state.articles.map((article) => article.id)).toEqual(["f:known", "f:old", "f:undated"]);
  });

  test("six feeds: a load pages the four with the lowest page, the next takes the other two first", async () => {
    const pages = [1, 1, 1, 1, 1, 1];
    const library = makeSnapshot({
      feeds: pages.map((historyPage, index) => makeFeed(`f${index}`, { url: `https://site.test/f${index}`, historyPage })),
    });
    // Each page is a year older than the one before.
    const olderPage = (url: string) => page([item(url, `${2020 - Number(/=(\d+)/.exec(url)![1])}-01-01T00:00:00Z`)]);
    const { older, urls, access } = setup(library, (url) => Promise.resolve(olderPage(url)));
    await older.loadOlderPages(ALL, "key");
    const feedsOf = () => urls.map((url) => url.replace(/^https:\/\/site\.test\/|\?.*$/g, ""));
    expect(feedsOf()).toEqual(["f0", "f1", "f2", "f3"]);
    urls.length = 0;
    await older.loadOlderPages(ALL, "key");
    expect(feedsOf()).toEqual(["f4", "f5", "f0", "f1"]);
    expect(access.state.feeds.map((feed) => feed.historyPage)).toEqual([3, 3, 2, 2, 2, 2]);
  });

  test("at most four feeds fetch at once, and one load runs at a time", async () => {
    let running = 0;
    let peak = 0;
    const library = makeSnapshot({ feeds: [1, 2, 3, 4, 5, 6].map((n) => makeFeed(`f${n}`, { url: `https://site.test/f${n}` })) });
    const { older, urls } = setup(library, async () => {
      running += 1;
      peak = Math.max(peak, running);
      await new Promise((resolve) => setTimeout(resolve, 0));
      running -= 1;
      return page([]);
    });
    const first = older.loadOlderPages(ALL, "key");
    expect(older.get().loadingKey).toBe("key");
    await older.loadOlderPages(ALL, "key");
    await first;
    expect(peak).toBe(4);
    expect(urls).toHaveLength(8);
    expect(older.get().loadingKey).toBeNull();
  });

  test("a restore clears the loading mark at once; the stale load then adds nothing to the new library", async () => {
    let answer: (result: FeedFetchResult) => void = () => undefined;
    const { older, tokens, access } = setup(oneFeed(), () => new Promise((resolve) => (answer = resolve)));
    const load = older.loadOlderPages(ALL, "key");
    expect(older.get().loadingKey).toBe("key");
    const tick = older.get().retryTick;
    tokens.invalidateFetches();
    older.clearLoading();
    expect(older.get()).toEqual({ loadingKey: null, retryTick: tick + 1 });
    answer(page([item("old", "2026-04-01T00:00:00Z")]));
    await load;
    expect(access.get().articles.map((article) => article.id)).toEqual(["f:known"]);
  });

  test("a load started after a restore stays the only one: the stale load's end does not clear its mark", async () => {
    const answers: Array<(result: FeedFetchResult) => void> = [];
    const { older, tokens, urls } = setup(oneFeed(), () => new Promise((resolve) => answers.push(resolve)));
    const stale = older.loadOlderPages(ALL, "before");
    tokens.invalidateFetches();
    older.clearLoading();
    const current = older.loadOlderPages(ALL, "after");
    expect(older.get().loadingKey).toBe("after");
    answers[0]!(page([]));
    await stale;
    expect(older.get().loadingKey).toBe("after");
    await older.loadOlderPages(ALL, "after");
    expect(urls).toHaveLength(2);
    // The current load's feed asks for `page`, then `paged`.
    answers[1]!(page([]));
    while (answers.length < 3) await new Promise((resolve) => setTimeout(resolve, 0));
    answers[2]!(page([]));
    await current;
    expect(older.get().loadingKey).toBeNull();
  });

  test("both requests failing gives a minute's wait, then the feed is ready again", async () => {
    let fail = true;
    const { older, access, tokens, clock } = setup(oneFeed(), () =>
      fail
        ? Promise.reject(new Error("Источник ответил с кодом 503"))
        : Promise.resolve(page([item("old", "2020-01-01T00:00:00Z")])),
    );
    const tick = older.get().retryTick;
    await older.loadOlderPages(ALL, "key");
    expect(tokens.retryWait("f")).toBe(clock.now() + HISTORY_RETRY_WAIT_MS);
    expect(older.get().retryTick).toBe(tick + 1);
    expect(access.state.feeds[0]).toMatchObject({ historyPage: 1, historyExhausted: false });
    expect(older.status(ALL).anyReady).toBe(false);
    expect(older.pagingState(ALL)).toBe(`f:1:0:ok:${clock.now() + HISTORY_RETRY_WAIT_MS}`);
    clock.advance(HISTORY_RETRY_WAIT_MS);
    fail = false;
    await older.loadOlderPages(ALL, "key");
    expect(access.state.feeds[0]!.historyPage).toBe(2);
    expect(tokens.retryWait("f")).toBeUndefined();
  });

  test("a feed at page 500 is never paged again", async () => {
    const fetchFeed = vi.fn(() => Promise.resolve(page([])));
    const { older } = setup(oneFeed({ historyPage: 500 }), fetchFeed);
    await older.loadOlderPages(ALL, "key");
    expect(fetchFeed).not.toHaveBeenCalled();
    expect(older.status(ALL).anyCanPage).toBe(false);
  });

  test("a refreshing feed waits; an unsubscribe during the fetch leaves the library untouched", async () => {
    const refreshing = setup(oneFeed({ status: "refreshing" }), () => Promise.resolve(page([])));
    await refreshing.older.loadOlderPages(ALL, "key");
    expect(refreshing.urls).toEqual([]);

    let release: (result: FeedFetchResult) => void = () => undefined;
    const stale = setup(oneFeed(), () => new Promise((resolve) => (release = resolve)));
    const before = stale.access.state;
    const load = stale.older.loadOlderPages(ALL, "key");
    await Promise.resolve();
    stale.tokens.invalidateFetches("f");
    release(page([item("old", "2020-01-01T00:00:00Z")]));
    await load;
    expect(stale.access.state).toBe(before);
    expect(stale.added).toEqual([]);
  });

  test("the retry timer fires after the earliest wait and raises the tick", () => {
    vi.useFakeTimers();
    try {
      const { older, tokens, clock } = setup(oneFeed(), () => Promise.resolve(page([])));
      tokens.setRetryWait("f", clock.now() + 1000);
      const cancel = older.scheduleRetry(ALL);
      const tick = older.get().retryTick;
      vi.advanceTimersByTime(1049);
      expect(older.get().retryTick).toBe(tick);
      vi.advanceTimersByTime(1);
      expect(older.get().retryTick).toBe(tick + 1);
      cancel();
    } finally {
      vi.useRealTimers();
    }
  });
});
