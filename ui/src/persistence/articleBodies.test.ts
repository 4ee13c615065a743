// The driver and the article bodies: the first load's bodies, the loads of the others, and the
// bodies of fetched items let go of once the store holds them.
import { FakeHost } from "../host/fakeHost";
import { FETCHED_TEXT_GONE } from "../host/fetchedTexts";
import type { HostClient } from "../host/hostClient";
import { articlesFromFetch, mergeFetchedItems } from "../library/fetchMerge";
import { makeFeed, makeSnapshot } from "../library/testRecords";
import type { FeedItem, Snapshot } from "../library/records";
import type { LibraryStore } from "../library/libraryStore";
import { changesSent, eachDriverTest, newestFirst, seed, start } from "./driverTestKit";

eachDriverTest();

describe("article bodies", () => {
  async function withOlderArticles() {
    const host = new FakeHost();
    const articles = newestFirst(60, "a", (index) =>
      index === 55 ? { readerHtml: "<p>kept copy</p>", readerTitle: "Copy", readerFetchedAt: "t" } : {},
    );
    await seed(host, makeSnapshot({ feeds: [makeFeed("a")], articles }));
    // The reader copy of an older article is stored, but the first load leaves it out.
    const started = await start(host);
    await vi.advanceTimersByTimeAsync(220);
    host.calls.length = 0;
    return { host, ...started };
  }

  test("only the 50 newest bodies come with the first load", async () => {
    const { store, driver } = await withOlderArticles();
    expect(store.get().articles[49]!.content).toBe("body 49");
    expect(store.get().articles[55]!.content).toBe("");
    expect(driver.isBodyLoaded("a:49")).toBe(true);
    expect(driver.isBodyLoaded("a:55")).toBe(false);
  });

  test("body loads are shared while in flight and tried again after a failure", async () => {
    const { host, driver, store } = await withOlderArticles();
    host.failNext("load_article_body", "busy");
    await expect(driver.ensureArticleBody("a:55")).rejects.toBe("busy");
    const first = driver.ensureArticleBody("a:55");
    const second = driver.ensureArticleBody("a:55");
    expect(second).toBe(first);
    await expect(first).resolves.toMatchObject({ readerHtml: "<p>kept copy</p>" });
    await expect(driver.ensureArticleBody("a:55")).resolves.toBeNull();
    expect(host.callsOf("load_article_body")).toHaveLength(2);
    expect(store.get().articles[55]).toMatchObject({ content: "body 55", readerTitle: "Copy" });
  });

  test("a refresh that merges an older item again does not wipe its stored reader copy", async () => {
    const { host, store } = await withOlderArticles();
    store.update((state) => ({
      ...state,
      articles: state.articles.map((article) =>
        article.id === "a:55" ? { ...article, title: "Updated", content: "fresh text" } : article,
      ),
    }));
    await vi.advanceTimersByTimeAsync(220);
    const [changes] = changesSent(host);
    expect(changes!.upsertArticles.map((a) => a.id)).toEqual(["a:55"]);
    expect(changes!.upsertArticleBodies).toEqual([]);
    const stored = host.storedArticles().find((article) => article.id === "a:55")!;
    expect(stored).toMatchObject({ title: "Updated", readerHtml: "<p>kept copy</p>", content: "body 55" });
  });
});

describe("bodies of fetched items", () => {
  // A refresh's merge: new articles with their bodies in front, then the library.
  const fetched =
    (count: number, feedId = "b") =>
    (state: Snapshot) => ({
      ...state,
      articles: [...newestFirst(count, feedId), ...state.articles],
    });

  async function withStoredLibrary() {
    const host = new FakeHost();
    await seed(host, makeSnapshot({ feeds: [makeFeed("a"), makeFeed("b"), makeFeed("c")], articles: newestFirst(3, "a") }));
    const started = await start(host);
    await vi.advanceTimersByTimeAsync(220);
    host.calls.length = 0;
    return { host, ...started };
  }

  test("are let go of once written, but for the newest and the loaded ones; opened, one is loaded again", async () => {
    const { host, store, driver } = await withStoredLibrary();
    store.update(fetched(60));
    await driver.ensureArticleBody("b:57");
    const drawn = store.drawn();
    driver.flushPending();
    await vi.advanceTimersByTimeAsync(0);
    const [changes] = changesSent(host);
    expect(changes!.upsertArticleBodies).toHaveLength(60);
    const articles = store.get().articles;
    expect(articles[49]!.content).toBe("body 49");
    expect(articles[50]).toMatchObject({ id: "b:50", content: "", title: articles[50]!.title });
    expect(articles[57]!.content).toBe("body 57");
    // The 50 newest, the one opened and the three that came with the start.
    expect(articles.filter((article) => article.content !== "")).toHaveLength(50 + 1 + 3);
    expect(driver.lastPersisted).toBe(store.get());
    // Letting go is no drawing of its own, and writes nothing.
    expect(store.drawn()).toBe(drawn);
    await vi.advanceTimersByTimeAsync(500);
    expect(changesSent(host)).toHaveLength(1);
    await expect(driver.ensureArticleBody("b:58")).resolves.toMatchObject({ content: "body 58" });
    expect(store.get().articles[58]!.content).toBe("body 58");
  });

  test("a body the store has not taken yet is kept: one fetched again meanwhile, and all after a failed write", async () => {
    const { host, store, driver } = await withStoredLibrary();
    const release = host.hold("apply_persisted_changes");
    store.update(fetched(60));
    driver.flushPending();
    await vi.advanceTimersByTimeAsync(0);
    // Fetched again while the write is on its way: its record is not the one written.
    store.update((state) => ({
      ...state,
      articles: state.articles.map((a) => (a.id === "b:55" ? { ...a, content: "newer" } : a)),
    }));
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(store.get().articles[55]!.content).toBe("newer");
    expect(store.get().articles[56]!.content).toBe("");
    store.update(fetched(60, "c"));
    host.failNext("apply_persisted_changes", "disk full");
    driver.flushPending();
    await vi.advanceTimersByTimeAsync(0);
    expect(store.get().articles.filter((article) => article.feedId === "c" && article.content !== "")).toHaveLength(60);
    // The next write that goes through lets go of them; the store keeps what it was given.
    store.update((state) => ({ ...state, theme: "light" }));
    await vi.advanceTimersByTimeAsync(220);
    expect(
      store
        .get()
        .articles.filter((article) => article.content !== "")
        .map((article) => article.feedId),
    ).toEqual(Array<string>(50).fill("c").concat("a", "a", "a"));
    expect(host.storedArticles().find((article) => article.id === "c:56")!.content).toBe("body 56");
  });
});

describe("the bodies a refresh's answers left out", () => {
  const item = (id: string): Omit<FeedItem, "content"> => ({
    id,
    title: `Новость ${id}`,
    url: `https://example.com/${id}`,
    publishedAt: "2024-02-01T00:00:00.000Z",
    excerpt: `Анонс ${id}`,
    imageUrl: "",
  });

  /** The host keeps the bodies of its refresh answers as `kept ANSWER/ITEM`. */
  function keeping(host: FakeHost) {
    let answers = 0;
    host.on("fetch_feed", (args) => ({ items: (args!.url as string).split(",").map(item), keptTexts: ++answers }));
    host.on("load_fetched_bodies", (args) =>
      (args!.answers as number[]).map((answer, index) => `kept ${answer}/${(args!.items as number[])[index]}`),
    );
  }

  /** A refresh of feed "a" bringing IDS, merged from FRESH_AT on; answers the merged ids. */
  async function merge(client: HostClient, store: LibraryStore, ids: readonly string[], freshAt = 0) {
    const result = await client.fetchFeed(ids.join(","), "", "", true, "a");
    const incoming = articlesFromFetch(result, "a", false);
    store.updateUndrawn((state) => ({ ...state, articles: mergeFetchedItems(state.articles, incoming, freshAt) }));
    return incoming.map((article) => article.id);
  }

  async function started() {
    const host = new FakeHost();
    await seed(host, makeSnapshot({ feeds: [makeFeed("a")], articles: newestFirst(60, "a") }));
    keeping(host);
    const opened = await start(host);
    await vi.advanceTimersByTimeAsync(220);
    host.calls.length = 0;
    return { host, ...opened };
  }

  test("the page holds those of the newest articles and of the articles it loaded, as if they had come", async () => {
    const { host, store, driver, client } = await started();
    await driver.ensureArticleBody("a:55");
    const newest = await merge(client, store, ["n0", "55"]);
    const older = await merge(client, store, ["n1"], 61);
    expect(store.get().articles.find((article) => article.id === "a:55")!.content).toBe("body 55");
    await driver.holdFetchedBodies([...newest, ...older]);
    const content = (id: string) => store.get().articles.find((article) => article.id === id)!.content;
    expect([content("a:n0"), content("a:55"), content("a:n1")]).toEqual(["kept 1/0", "kept 1/1", ""]);
    expect(host.callsOf("load_fetched_bodies").map((call) => call.args)).toEqual([{ answers: [1, 1], items: [0, 1] }]);
    // The loaded article's new body is written, as a loaded body is; the others are named.
    await driver.flushPending();
    const [changes] = changesSent(host);
    expect(changes!.upsertArticleBodies.find((body) => body.articleId === "a:55")?.content).toBe("kept 1/1");
  });

  test("new articles whose bodies the host let go of before their write leave the library, and it is written", async () => {
    const { host, store, driver, client } = await started();
    await merge(client, store, ["n0", "n1", "3"]);
    host.failNext("apply_persisted_changes", `${FETCHED_TEXT_GONE}: 1/0 of a:n0`);
    host.on("load_fetched_bodies", (args) => (args!.items as number[]).map((index) => (index === 1 ? "kept 1/1" : null)));
    await driver.flushPending();
    expect(store.get().articles.map((article) => article.id)).not.toContain("a:n0");
    expect(store.get().articles.filter((article) => article.id === "a:3")).toHaveLength(1);
    const stored = host.storedArticles();
    expect(stored.map((article) => article.id)).not.toContain("a:n0");
    expect(stored.find((article) => article.id === "a:n1")).toMatchObject({ content: "kept 1/1" });
  });
});
