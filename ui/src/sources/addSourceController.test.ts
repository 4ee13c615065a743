import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";
import type { FeedFetchResult } from "../library/records";
import { setUpSources as setup } from "./sourcesTestKit";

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
    const { reading, addSource, store, toasts, fetchFeed } = setup(makeSnapshot({ feeds: [makeFeed("b")], articles: [old] }));
    fetchFeed.mockResolvedValueOnce(fetched());
    addSource.open();
    addSource.edit({ address: "  https://example.org/  ", folder: "Новости", markRead: true });
    await addSource.submit();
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
    expect(addSource.get()).toMatchObject({
      open: false,
      busy: false,
      error: "",
      form: { address: "", folder: "", markRead: false },
    });
    expect(toasts).toEqual(["Источник «Example» добавлен."]);
  });

  test("an address that leads to a subscribed feed selects it and says so", async () => {
    const { reading, addSource, store, toasts, fetchFeed } = setup(
      makeSnapshot({ feeds: [makeFeed("x", { url: "https://example.org/feed.xml#top" })] }),
    );
    fetchFeed.mockResolvedValueOnce(fetched());
    addSource.open();
    addSource.edit({ address: "https://example.org/" });
    await addSource.submit();
    expect(store.get().feeds).toHaveLength(1);
    expect(reading.get().selection).toBe("feed:x");
    expect(toasts).toEqual(["Этот источник уже есть в ленте."]);
  });

  test("failures stay in the dialog with the fields kept; an empty address asks nothing", async () => {
    const { addSource, fetchFeed } = setup(makeSnapshot());
    addSource.open();
    await addSource.submit();
    expect(addSource.get().error).toBe("Введите адрес сайта или RSS-ленты.");
    expect(fetchFeed).not.toHaveBeenCalled();
    addSource.edit({ address: "https://nofeed.example/" });
    fetchFeed.mockRejectedValueOnce(
      "На этом сайте не найден рабочий RSS, Atom или JSON Feed. Можно вставить прямую ссылку на ленту.",
    );
    await addSource.submit();
    expect(addSource.get()).toMatchObject({
      open: true,
      busy: false,
      error: "На этом сайте не найден рабочий RSS, Atom или JSON Feed. Можно вставить прямую ссылку на ленту.",
    });
    expect(addSource.get().form.address).toBe("https://nofeed.example/");
    fetchFeed.mockResolvedValueOnce(fetched({ title: "", siteUrl: "not an address" }));
    await addSource.submit();
    expect(addSource.get().error).toBe("Не удалось прочитать этот источник.");
  });

  test("closed while busy: a success still adds and selects the source", async () => {
    const { reading, addSource, store, fetchFeed } = setup(makeSnapshot());
    let resolve!: (value: FeedFetchResult) => void;
    fetchFeed.mockReturnValueOnce(new Promise((settle) => (resolve = settle)));
    addSource.open();
    addSource.edit({ address: "https://example.org/" });
    const submit = addSource.submit();
    expect(addSource.get().busy).toBe(true);
    addSource.close();
    resolve(fetched({ title: "" }));
    await submit;
    expect(store.get().feeds[0]?.name).toBe("example.org");
    expect(reading.get().selection).toBe("feed:id-1");
  });
});
