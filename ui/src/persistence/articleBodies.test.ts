// The driver and the article bodies: the first load's bodies, the loads of the others, and the
// bodies of fetched items let go of once the store holds them.
import { FakeHost } from "../host/fakeHost";
import { makeFeed, makeSnapshot } from "../library/testRecords";
import type { Snapshot } from "../library/records";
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
