import type { ReadingDeps } from "./readingController";
import { makeReadingController } from "./testReadingController";
import { LibraryStore } from "../library/libraryStore";
import { makeArticle, makeFeed, makeFolder, makeSnapshot } from "../library/testRecords";
import type { FeedFetchResult, Snapshot } from "../library/records";

const NOW = new Date("2026-05-20T12:00:00Z");

function setup(initial: Snapshot, overrides: Partial<ReadingDeps> = {}) {
  const store = new LibraryStore(initial);
  const toasts: string[] = [];
  const undos: Array<() => void> = [];
  const questions: string[] = [];
  let answer = true;
  const fetchFeed = vi.fn<ReadingDeps["fetchFeed"]>(async () => {
    throw "Источник ответил с кодом 404";
  });
  let ids = 0;
  const { reading, tokens } = makeReadingController(store, {
    fetchFeed,
    toasts: {
      showToast: (text) => toasts.push(text),
      showUndoToast: (text, _label, undo) => {
        toasts.push(text);
        undos.push(undo);
      },
    },
    confirmations: {
      askConfirmation: async (request) => {
        questions.push(request.message);
        return answer;
      },
    },
    now: () => NOW,
    newId: () => `id-${(ids += 1)}`,
    ...overrides,
  });
  return { reading, store, toasts, undos, questions, fetchFeed, tokens, refuse: () => (answer = false) };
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

  test("the window's record stays while only the list grows or puts its place back, and follows every other change", () => {
    const { reading } = setup(makeSnapshot({ feeds: [makeFeed("a")] }));
    reading.selectSource("feed:a");
    const shared = reading.getShared();
    expect(shared).toBe(reading.get());
    reading.loadMore(500);
    reading.scrollRestored(reading.currentViewKey());
    expect(reading.get()).toMatchObject({ visibleCount: 100, scrollRestore: null });
    expect(reading.getShared()).toBe(shared);
    reading.setSearch("мост");
    expect(reading.getShared()).toBe(reading.get());
    expect(reading.getShared()).toMatchObject({ selection: "feed:a", search: "мост" });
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

  test("the same selection again only switches the narrow tab; the date choice closes the popover", () => {
    const { reading } = setup(makeSnapshot());
    reading.setTab("sources");
    reading.selectSource("all");
    expect(reading.get()).toMatchObject({ tab: "feed", scrollRestore: null });
    reading.toggleDatePopover();
    reading.setSearch("x");
    reading.setDateFilter({ mode: "last7" });
    expect(reading.get()).toMatchObject({ datePopoverOpen: false, search: "x", dateFilter: { mode: "last7" } });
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

describe("unsubscribing and folders", () => {
  const library = makeSnapshot({
    folders: [makeFolder("f", "Наука", 0)],
    feeds: [makeFeed("a", { name: "Alpha", folderId: "f" }), makeFeed("b")],
    articles: [makeArticle("a1", "a", { favoriteAt: "2026-01-01T00:00:00Z" }), makeArticle("a2", "a"), makeArticle("b1", "b")],
  });

  test("a feed with a favourite: the question names what stays, tokens go stale, the selection returns to all", async () => {
    const { reading, store, questions, toasts, tokens } = setup(library);
    const token = tokens.takeFetchToken("a", "refresh");
    reading.selectSource("feed:a");
    await reading.unsubscribeFeed("a");
    expect(questions).toEqual(["Удалить подписку «Alpha»?\n\n1 материалов из библиотеки останутся доступными."]);
    expect(tokens.fetchTokenCurrent("a", token)).toBe(false);
    expect(store.get().feeds.find((feed) => feed.id === "a")?.subscribed).toBe(false);
    expect(store.get().articles.map((article) => article.id)).toEqual(["a1", "b1"]);
    expect(reading.get().selection).toBe("all");
    expect(toasts).toEqual(["Подписка удалена."]);
  });

  test("a refusal changes nothing; a feed without kept articles deselects its open article", async () => {
    const refused = setup(library);
    refused.refuse();
    await refused.reading.unsubscribeFeed("b");
    expect(refused.store.get()).toBe(library);
    const { reading, store, questions } = setup(library);
    reading.openArticle(library.articles[2]!);
    await reading.unsubscribeFeed("b");
    expect(questions).toEqual(["Отменить подписку «Feed b» и удалить её публикации?"]);
    expect(store.get().feeds.map((feed) => feed.id)).toEqual(["a"]);
    expect(reading.get().selectedArticleId).toBeNull();
  });

  test("marking a folder read, with an undo that restores exactly those", () => {
    const { reading, store, toasts, undos } = setup(library);
    reading.markFolderRead("f");
    expect(toasts).toEqual(["В папке «Наука» отмечено прочитанными: 2"]);
    expect(store.get().articles.map((article) => article.read)).toEqual([true, true, false]);
    undos[0]!();
    expect(store.get().articles.map((article) => article.read)).toEqual([false, false, false]);
  });

  test("a new folder name matching an existing one by case moves the feed there", () => {
    const { reading, store, toasts } = setup(library);
    reading.moveFeedToNewFolder("b", "  НАУКА ");
    expect(store.get().folders).toHaveLength(1);
    expect(store.get().feeds[1]?.folderId).toBe("f");
    expect(toasts).toEqual(["Источник «Feed b» перемещён в папку «Наука»."]);
    reading.moveFeedToNewFolder("b", "x".repeat(121));
    expect(toasts.at(-1)).toBe("Название папки слишком длинное.");
  });
});

describe("adding a source", () => {
  const fetched = (overrides: Partial<FeedFetchResult> = {}): FeedFetchResult => ({
    title: "Example",
    feedUrl: "https://example.org/feed.xml",
    siteUrl: "https://example.org/",
    faviconUrl: "https://example.org/icon.png",
    notModified: false,
    etag: "e1",
    lastModified: "",
    items: [
      {
        id: "1",
        title: "One",
        url: "https://example.org/1",
        publishedAt: "2026-05-20T10:00:00Z",
        excerpt: "",
        content: "",
        imageUrl: "",
      },
      {
        id: "2",
        title: "Two",
        url: "https://example.org/2",
        publishedAt: "2026-05-19T10:00:00Z",
        excerpt: "",
        content: "",
        imageUrl: "",
      },
    ],
    ...overrides,
  });

  test("a site address: the found feed is added with its articles first, selected, and the form reset", async () => {
    const old = makeArticle("old", "b");
    const { reading, store, toasts, fetchFeed } = setup(makeSnapshot({ feeds: [makeFeed("b")], articles: [old] }));
    fetchFeed.mockResolvedValueOnce(fetched());
    reading.openAddSource();
    reading.editAddSource({ address: "  https://example.org/  ", folder: "Новости", markRead: true });
    await reading.submitAddSource();
    expect(fetchFeed).toHaveBeenCalledWith("https://example.org/", "", "", false);
    const state = store.get();
    expect(state.folders.map((folder) => folder.name)).toEqual(["Новости"]);
    expect(state.feeds[1]).toMatchObject({
      id: "id-1",
      name: "Example",
      url: "https://example.org/feed.xml",
      folderId: "id-2",
      useFavicon: true,
      etag: "e1",
      subscribed: true,
    });
    expect(state.articles.map((article) => [article.id, article.read])).toEqual([
      ["id-1:1", true],
      ["id-1:2", true],
      ["old", false],
    ]);
    expect(state.ui.starterCatalogSeen).toBe(true);
    expect(reading.get()).toMatchObject({ selection: "feed:id-1", selectedArticleId: "id-1:1", tab: "feed" });
    expect(reading.get().addSource).toMatchObject({
      open: false,
      busy: false,
      error: "",
      form: { address: "", folder: "", markRead: false },
    });
    expect(toasts).toEqual(["Источник «Example» добавлен."]);
  });

  test("an address that leads to a subscribed feed selects it and says so", async () => {
    const { reading, store, toasts, fetchFeed } = setup(
      makeSnapshot({ feeds: [makeFeed("x", { url: "https://example.org/feed.xml#top" })] }),
    );
    fetchFeed.mockResolvedValueOnce(fetched());
    reading.openAddSource();
    reading.editAddSource({ address: "https://example.org/" });
    await reading.submitAddSource();
    expect(store.get().feeds).toHaveLength(1);
    expect(reading.get().selection).toBe("feed:x");
    expect(toasts).toEqual(["Этот источник уже есть в ленте."]);
  });

  test("failures stay in the dialog with the fields kept; an empty address asks nothing", async () => {
    const { reading, fetchFeed } = setup(makeSnapshot());
    reading.openAddSource();
    await reading.submitAddSource();
    expect(reading.get().addSource.error).toBe("Введите адрес сайта или RSS-ленты.");
    expect(fetchFeed).not.toHaveBeenCalled();
    reading.editAddSource({ address: "https://nofeed.example/" });
    fetchFeed.mockRejectedValueOnce(
      "На этом сайте не найден рабочий RSS, Atom или JSON Feed. Можно вставить прямую ссылку на ленту.",
    );
    await reading.submitAddSource();
    expect(reading.get().addSource).toMatchObject({
      open: true,
      busy: false,
      error: "На этом сайте не найден рабочий RSS, Atom или JSON Feed. Можно вставить прямую ссылку на ленту.",
    });
    expect(reading.get().addSource.form.address).toBe("https://nofeed.example/");
    fetchFeed.mockResolvedValueOnce(fetched({ title: "", siteUrl: "not an address" }));
    await reading.submitAddSource();
    expect(reading.get().addSource.error).toBe("Не удалось прочитать этот источник.");
  });

  test("closed while busy: a success still adds and selects the source", async () => {
    const { reading, store, fetchFeed } = setup(makeSnapshot());
    let resolve!: (value: FeedFetchResult) => void;
    fetchFeed.mockReturnValueOnce(new Promise((settle) => (resolve = settle)));
    reading.openAddSource();
    reading.editAddSource({ address: "https://example.org/" });
    const submit = reading.submitAddSource();
    expect(reading.get().addSource.busy).toBe(true);
    reading.closeAddSource();
    resolve(fetched({ title: "" }));
    await submit;
    expect(store.get().feeds[0]?.name).toBe("example.org");
    expect(reading.get().selection).toBe("feed:id-1");
  });
});
