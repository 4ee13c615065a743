import { LibraryStore } from "../library/libraryStore";
import type { FeedFetchResult, FeedItem, Snapshot } from "../library/records";
import { makeFeed, makeFolder, makeSnapshot } from "../library/testRecords";
import { defaultUiSettings } from "../library/uiSettings";
import { STARTER_CATEGORIES, STARTER_ENTRIES } from "./catalogEntries";
import type { StarterCategoryId, StarterRegion } from "./catalogEntries";
import { CatalogController } from "./catalogController";
import {
  categoryCount,
  featuredIds,
  shownHost,
  starterCategoriesForRegion,
  starterCategory,
  starterEntriesForRegion,
  visibleStarterEntries,
} from "./starterCatalog";
import { FakeClock } from "../clock/fakeClock";

const count = (test: (entry: (typeof STARTER_ENTRIES)[number]) => boolean) => STARTER_ENTRIES.filter(test).length;

describe("the catalog's table", () => {
  test("144 entries with unique ids, 60 Russian and 84 English, 45 featured", () => {
    expect(STARTER_ENTRIES).toHaveLength(144);
    expect(new Set(STARTER_ENTRIES.map((entry) => entry.id)).size).toBe(144);
    expect(count((entry) => entry.region === "ru")).toBe(60);
    expect(count((entry) => entry.region === "en")).toBe(84);
    expect(count((entry) => entry.featured)).toBe(45);
  });

  const perCategory: ReadonlyArray<readonly [StarterRegion, StarterCategoryId, number, number]> = [
    ["ru", "games", 10, 3],
    ["ru", "cinema", 10, 3],
    ["ru", "art", 10, 3],
    ["ru", "politics", 0, 0],
    ["ru", "ai", 10, 3],
    ["ru", "technology", 10, 3],
    ["ru", "science", 10, 3],
    ["en", "games", 10, 3],
    ["en", "cinema", 10, 3],
    ["en", "art", 10, 3],
    ["en", "politics", 24, 9],
    ["en", "ai", 10, 3],
    ["en", "technology", 10, 3],
    ["en", "science", 10, 3],
  ];
  test.each(perCategory)("%s %s: %i entries, %i featured", (region, category, entries, featured) => {
    const own = (entry: (typeof STARTER_ENTRIES)[number]) => entry.region === region && entry.category === category;
    expect(count(own)).toBe(entries);
    expect(count((entry) => own(entry) && entry.featured)).toBe(featured);
  });

  test("every address is an outside http(s) address; the politics entries hold the fourteen Russian-language outlets", () => {
    for (const entry of STARTER_ENTRIES) {
      const url = new URL(entry.url);
      expect(["http:", "https:"]).toContain(url.protocol);
      expect(url.hostname).toContain(".");
      expect(entry.id.startsWith(`${entry.region}-`) || entry.category === "politics").toBe(true);
    }
    expect(count((entry) => entry.category === "politics" && entry.id.startsWith("ru-"))).toBe(14);
  });

  test("the seven categories in display order, with their look", () => {
    expect([...STARTER_CATEGORIES.keys()]).toEqual(["games", "cinema", "art", "politics", "ai", "technology", "science"]);
    expect(starterCategory("cinema", "en")).toEqual({
      id: "cinema",
      label: "Film",
      description: "Film industry, premieres, and criticism",
      icon: "media",
      color: "#cc2f77",
    });
    expect(starterCategory("cinema", "ru").label).toBe("Кино");
  });

  test("Russian shows six categories, English seven with politics", () => {
    expect(starterCategoriesForRegion("ru")).toEqual(["games", "cinema", "art", "ai", "technology", "science"]);
    expect(starterCategoriesForRegion("en")).toContain("politics");
    expect(starterCategoriesForRegion("en")).toHaveLength(7);
  });

  test("the recommendations are 18 in Russian and 27 in English", () => {
    expect(featuredIds("ru")).toHaveLength(18);
    expect(featuredIds("en")).toHaveLength(27);
  });
});

describe("the catalog's list", () => {
  test("recommended first, then by name; alphabetical by name only", () => {
    const names = (order: "recommended" | "alphabetical") =>
      visibleStarterEntries({ region: "en", category: "games", search: "", order, locale: "en" }).map((entry) => entry.name);
    expect(names("recommended").slice(0, 4)).toEqual(["Eurogamer", "IGN", "Polygon", "Destructoid"]);
    expect(names("alphabetical").slice(0, 3)).toEqual(["Destructoid", "Eurogamer", "GameSpot"]);
  });

  test("a search for www finds the hosts that begin with it, though the list shows them without", () => {
    const found = visibleStarterEntries({
      region: "en",
      category: "games",
      search: " WWW ",
      order: "alphabetical",
      locale: "en",
    });
    const withWww = starterEntriesForRegion("en").filter(
      (entry) => entry.category === "games" && new URL(entry.url).hostname.startsWith("www."),
    );
    expect(found.map((entry) => entry.id).sort()).toEqual(withWww.map((entry) => entry.id).sort());
    expect(found.length).toBeGreaterThan(0);
    expect(found.every((entry) => !shownHost(entry.url).startsWith("www."))).toBe(true);
  });

  test("a category counts selected of all, or the matches while searching", () => {
    expect(categoryCount("ru", "games", ["ru-dtf", "ru-goha", "en-ign"], "", "ru")).toBe("2/10");
    expect(categoryCount("ru", "games", [], "хабр", "ru")).toBe("0");
    expect(categoryCount("ru", "ai", [], "хабр", "ru")).toBe("7");
  });
});

function item(id: string, overrides: Partial<FeedItem> = {}): FeedItem {
  return {
    id,
    title: id,
    url: `https://x.test/${id}`,
    publishedAt: "2026-05-01T10:00:00Z",
    excerpt: "",
    content: "",
    imageUrl: "",
    ...overrides,
  };
}

function answer(url: string, items: FeedItem[] = [item("a")]): FeedFetchResult {
  return {
    title: "T",
    feedUrl: url,
    siteUrl: "https://site.test/",
    faviconUrl: "",
    notModified: false,
    etag: "",
    lastModified: "",
    items,
  };
}

function setup(library: Snapshot, fetchFeed: (url: string) => Promise<FeedFetchResult>) {
  const store = new LibraryStore(library);
  const toasts: string[] = [];
  const shown: Array<string | null> = [];
  let id = 0;
  const catalog = new CatalogController({
    store,
    fetchFeed: (url) => fetchFeed(url),
    showToast: (text) => toasts.push(text),
    showAll: (articleId) => shown.push(articleId),
    newId: () => `id-${++id}`,
    clock: new FakeClock(new Date("2026-08-03T00:00:00Z")),
  });
  return { store, catalog, toasts, shown };
}

const entry = (id: string) => STARTER_ENTRIES.find((candidate) => candidate.id === id)!;

describe("the catalog's dialog", () => {
  test("changing the region empties the selection and returns to games; changing the category keeps it", () => {
    const { catalog } = setup(makeSnapshot(), () => Promise.reject(new Error("offline")));
    catalog.openStarterCatalog("ru");
    catalog.selectRecommended();
    catalog.setCategory("science");
    expect(catalog.get().selection).toHaveLength(18);
    catalog.setOrder("alphabetical");
    catalog.setStarterRegion("en");
    expect(catalog.get()).toMatchObject({ region: "en", category: "games", selection: [], order: "alphabetical" });
  });

  test("a category toggles whole: all selected are cleared, otherwise all are added", () => {
    const { catalog } = setup(makeSnapshot(), () => Promise.reject(new Error("offline")));
    catalog.openStarterCatalog("en");
    catalog.toggleStarterEntry("en-ign");
    catalog.toggleStarterCategory("games");
    expect(catalog.get().selection).toHaveLength(10);
    catalog.toggleStarterCategory("games");
    expect(catalog.get().selection).toEqual([]);
  });

  test("the start-up rule: never seen and nothing subscribed", () => {
    const fresh = setup(makeSnapshot(), () => Promise.reject(new Error("offline")));
    fresh.catalog.openAtStartupIfDue();
    expect(fresh.catalog.get().open).toBe(true);
    const seen = setup(makeSnapshot({ ui: { ...defaultUiSettings("ru"), starterCatalogSeen: true } }), () =>
      Promise.reject(new Error("x")),
    );
    seen.catalog.openAtStartupIfDue();
    expect(seen.catalog.get().open).toBe(false);
    const subscribed = setup(makeSnapshot({ feeds: [makeFeed("f")] }), () => Promise.reject(new Error("x")));
    subscribed.catalog.openAtStartupIfDue();
    expect(subscribed.catalog.get().open).toBe(false);
  });

  test("× closes without marking the catalog seen; skipping marks it", () => {
    const { catalog, store } = setup(makeSnapshot(), () => Promise.reject(new Error("offline")));
    catalog.openStarterCatalog();
    expect(catalog.close()).toBe(true);
    expect(store.get().ui.starterCatalogSeen).toBe(false);
    catalog.openStarterCatalog();
    catalog.skipStarterCatalog();
    expect([catalog.get().open, store.get().ui.starterCatalogSeen]).toEqual([false, true]);
  });

  test("nothing selected is an error and fetches nothing", async () => {
    const fetchFeed = vi.fn(() => Promise.reject(new Error("offline")));
    const { catalog } = setup(makeSnapshot(), fetchFeed);
    catalog.openStarterCatalog("ru");
    await catalog.subscribeStarterSelection();
    expect(catalog.get().error).toBe("Выберите хотя бы один источник.");
    expect(fetchFeed).not.toHaveBeenCalled();
  });

  test("three new entries of which one fails: two added, the notice counts both", async () => {
    const failing = entry("en-gamespot").url;
    const { catalog, store, toasts, shown } = setup(makeSnapshot({ ui: defaultUiSettings("en") }), (url) =>
      url === failing ? Promise.reject(new Error("Источник ответил с кодом 500")) : Promise.resolve(answer(url, [item(url)])),
    );
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    catalog.openStarterCatalog("en");
    for (const id of ["en-ign", "en-gamespot", "en-variety-film"]) catalog.toggleStarterEntry(id);
    await catalog.subscribeStarterSelection();
    const library = store.get();
    expect(library.feeds.map((feed) => feed.name)).toEqual(["IGN", "Variety — Film"]);
    expect(library.folders.map((folder) => folder.name).sort()).toEqual(["Film", "Games"]);
    expect(library.feeds[0]).toMatchObject({ icon: "media", color: "#8a43d4", historyPage: 1, subscribed: true, status: "ok" });
    expect(library.articles.every((article) => !article.read)).toBe(true);
    expect(library.ui.starterCatalogSeen).toBe(true);
    expect(toasts).toEqual(["Added: 2. Failed: 1."]);
    expect(shown).toEqual([library.articles[0]!.id]);
    expect(catalog.get()).toMatchObject({ open: false, busy: false, progress: { current: 0, total: 0 } });
  });

  test("Russian cinema lands in an existing folder of another case; a fragment-only difference is known", async () => {
    const known = makeFeed("old", { url: `${entry("ru-film").url}#top` });
    const library = makeSnapshot({ folders: [makeFolder("k", "кино", 0)], feeds: [known] });
    const fetched: string[] = [];
    const { catalog, store, toasts } = setup(library, (url) => {
      fetched.push(url);
      return Promise.resolve(answer(url));
    });
    catalog.openStarterCatalog("ru");
    catalog.toggleStarterEntry("ru-film");
    catalog.toggleStarterEntry("ru-kinonews");
    await catalog.subscribeStarterSelection();
    expect(fetched).toEqual([entry("ru-kinonews").url]);
    expect(store.get().folders.map((folder) => folder.name)).toEqual(["кино"]);
    expect(store.get().feeds.at(-1)).toMatchObject({ name: "KinoNews", folderId: "k" });
    expect(toasts).toEqual(["Добавлено источников: 1."]);
  });

  test("everything failing keeps the dialog, its selection and the library", async () => {
    const library = makeSnapshot();
    const { catalog, store } = setup(library, () => Promise.reject(new Error("offline")));
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    catalog.openStarterCatalog("ru");
    catalog.toggleStarterEntry("ru-dtf");
    await catalog.subscribeStarterSelection();
    expect(store.get()).toBe(library);
    expect(catalog.get()).toMatchObject({ open: true, selection: ["ru-dtf"], error: "Не удалось добавить выбранные источники." });
  });

  test("everything already known closes as seen with nothing added", async () => {
    const library = makeSnapshot({ feeds: [makeFeed("dtf", { url: entry("ru-dtf").url })] });
    const fetchFeed = vi.fn(() => Promise.reject(new Error("offline")));
    const { catalog, store, toasts } = setup(library, fetchFeed);
    catalog.openStarterCatalog("ru");
    catalog.toggleStarterEntry("ru-dtf");
    await catalog.subscribeStarterSelection();
    expect(fetchFeed).not.toHaveBeenCalled();
    expect(store.get().ui.starterCatalogSeen).toBe(true);
    expect(toasts).toEqual(["Добавлено источников: 0."]);
  });

  test("the progress counts each entry in turn, one fetch at a time", async () => {
    const steps: string[] = [];
    let running = 0;
    const { catalog } = setup(makeSnapshot(), async (url) => {
      running += 1;
      steps.push(`${catalog.get().progress.current}/${catalog.get().progress.total} running ${running}`);
      await Promise.resolve();
      running -= 1;
      return answer(url, [item(url)]);
    });
    catalog.openStarterCatalog("ru");
    for (const id of ["ru-dtf", "ru-stopgame", "ru-igromania"]) catalog.toggleStarterEntry(id);
    await catalog.subscribeStarterSelection();
    expect(steps).toEqual(["1/3 running 1", "2/3 running 1", "3/3 running 1"]);
  });
});
