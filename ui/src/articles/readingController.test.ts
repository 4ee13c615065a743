import type { ReadingDeps } from "./readingController";
import { makeReadingController, recordedFeedback } from "./testReadingController";
import { LibraryStore } from "../library/libraryStore";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";
import type { Snapshot } from "../library/records";
import { FakeClock } from "../clock/fakeClock";

const NOW = new Date("2026-05-20T12:00:00Z");

function setup(initial: Snapshot, overrides: Partial<ReadingDeps> = {}) {
  const store = new LibraryStore(initial);
  const { toasts, undos, questions, fetchFeed, feedback, confirmations, refuse } = recordedFeedback();
  const { reading, tokens } = makeReadingController(store, {
    fetchFeed,
    toasts: feedback,
    confirmations,
    clock: new FakeClock(NOW),
    ...overrides,
  });
  return { reading, store, toasts, undos, questions, fetchFeed, tokens, refuse };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("views and their remembered places", () => {
  test("switching to a feed and back restores the offset and the shown count of all", () => {
    const { reading } = setup(makeSnapshot({ feeds: [makeFeed("a")] }));
    let scroll = 640;
    reading.attachList(() => scroll);
    reading.loadMore(500);
    expect(reading.get().visibleCount).toBe(100);
    reading.selectSource("feed:a");
    expect(reading.get()).toMatchObject({ selection: "feed:a", visibleCount: 50, tab: "feed" });
    expect(reading.get().scrollRestore?.top).toBe(0);
    scroll = 10;
    reading.selectSource("all");
    expect(reading.get()).toMatchObject({ selection: "all", visibleCount: 100 });
    expect(reading.get().scrollRestore?.top).toBe(640);
  });

  test("the window's record stays while only the list grows, puts its place back or the search text changes, and follows every other change", () => {
    const article = makeArticle("a:1", "a");
    const { reading } = setup(makeSnapshot({ feeds: [makeFeed("a")], articles: [article] }));
    reading.selectSource("feed:a");
    const shared = reading.getShared();
    expect(shared).toBe(reading.get());
    reading.loadMore(500);
    reading.scrollRestored(reading.currentViewKey());
    expect(reading.get()).toMatchObject({ visibleCount: 100, scrollRestore: null });
    reading.setSearch("мост");
    reading.setSearch("мос");
    expect(reading.get()).toMatchObject({ search: "мос", visibleCount: 50, expandedClusterIds: [] });
    expect(reading.getSearch()).toBe("мос");
    expect(reading.getShared()).toBe(shared);
    reading.toggleClusterExpanded("story");
    expect(reading.getShared()).not.toBe(shared);
    expect(reading.getShared()).toMatchObject({ selection: "feed:a", expandedClusterIds: ["story"] });
    const expanded = reading.getShared();
    reading.openArticle(article);
    expect(reading.getShared()).not.toBe(expanded);
    expect(reading.getShared()).toMatchObject({ selectedArticleId: "a:1", tab: "reader" });
  });

  test("after 80 other views, all starts again at the top with 50 items", () => {
    const { reading } = setup(makeSnapshot());
    reading.attachList(() => 300);
    reading.loadMore(500);
    for (let index = 0; index < 80; index += 1) reading.setSearch(`query ${index}`);
    reading.setSearch("");
    expect(reading.get()).toMatchObject({ visibleCount: 50, scrollRestore: { top: 0 } });
  });

  test("another density is another view; the setting is stored", () => {
    const { reading, store } = setup(makeSnapshot());
    reading.attachList(() => 120);
    reading.setDensity("compact");
    expect(store.get().ui.feedDensity).toBe("compact");
    expect(reading.get().scrollRestore?.top).toBe(0);
    reading.setDensity("comfortable");
    expect(reading.get().scrollRestore?.top).toBe(120);
  });

  test("the same selection again only switches the narrow tab; a date choice is a view of its own", () => {
    const { reading } = setup(makeSnapshot());
    reading.setTab("sources");
    reading.selectSource("all");
    expect(reading.get()).toMatchObject({ tab: "feed", scrollRestore: null });
    reading.setSearch("x");
    reading.setDateFilter({ mode: "last7" });
    expect(reading.get()).toMatchObject({ search: "x", dateFilter: { mode: "last7" } });
    expect(reading.markListReadLabel()).toBe("ОТМЕТИТЬ ТЕКУЩИЙ СПИСОК ПРОЧИТАННЫМ");
    reading.clearFilters();
    expect(reading.get()).toMatchObject({ search: "", dateFilter: { mode: "any" } });
    expect(reading.markListReadLabel()).toBe("ОТМЕТИТЬ ВСЁ ПРОЧИТАННЫМ");
  });
});

describe("opening and marking", () => {
  test("opening marks read, remembers the article for the view and loads its stored body", async () => {
    let release!: () => void;
    const ensureArticleBody = vi.fn(() => new Promise<null>((resolve) => (release = () => resolve(null))));
    const library = makeSnapshot({ feeds: [makeFeed("a")], articles: [makeArticle("a1", "a"), makeArticle("a2", "a")] });
    const { reading, store } = setup(library, { ensureArticleBody, isBodyLoaded: () => false });
    reading.openArticle(library.articles[0]!, ["a2"]);
    expect(reading.get()).toMatchObject({ selectedArticleId: "a1", loadingBodyId: "a1", tab: "reader" });
    expect(reading.lastOpenedArticleId()).toBe("a1");
    await flush();
    expect(store.get().articles.map((article) => article.read)).toEqual([true, true]);
    release();
    await flush();
    expect(reading.get().loadingBodyId).toBeNull();
  });

  test("opening a read article leaves the library as it was", async () => {
    const library = makeSnapshot({ feeds: [makeFeed("a")], articles: [makeArticle("a1", "a", { read: true })] });
    const { reading, store } = setup(library);
    reading.openArticle(library.articles[0]!);
    await flush();
    expect(store.get()).toBe(library);
  });

  test("favourite with undo: the toast's undo puts the mark back to null", () => {
    const { reading, store, toasts, undos } = setup(makeSnapshot({ articles: [makeArticle("x", "a")] }));
    reading.toggleFavorite("x");
    expect(store.get().articles[0]?.favoriteAt).toBe(NOW.toISOString());
    expect(toasts).toEqual(["Добавлено в избранное"]);
    undos[0]!();
    expect(store.get().articles[0]?.favoriteAt).toBeNull();
    reading.toggleReadLater("missing");
    expect(toasts).toHaveLength(1);
  });

  test("marking the current list read touches only the listed articles", () => {
    const library = makeSnapshot({
      feeds: [makeFeed("a"), makeFeed("b")],
      articles: [makeArticle("a1", "a"), makeArticle("b1", "b")],
    });
    const { reading, store, toasts } = setup(library);
    reading.selectSource("feed:a");
    reading.markListRead();
    expect(store.get().articles.map((article) => article.read)).toEqual([true, false]);
    expect(toasts).toEqual(["Текущий список отмечен прочитанным."]);
  });
});
