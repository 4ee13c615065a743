// @vitest-environment jsdom
import { LibraryStore } from "../library/libraryStore";
import { makeReadingController } from "../articles/testReadingController";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";
import type { Article, ArticleBodyChange, Snapshot } from "../library/records";
import type { FullArticlePage } from "../host/hostClient";
import { ReaderController } from "./readerController";
import type { ReaderDeps } from "./readerController";
import { PIPELINE_ERRORS, extractReaderArticle } from "./readerPipeline";
import { FakeClock } from "../clock/fakeClock";

const paragraph = (word: string) => `<p>${`${word} `.repeat(60)}</p>`;
const page = (word: string): FullArticlePage => ({
  html: `<html><head><title>${word}</title></head><body><article>${paragraph(word)}${paragraph(word)}</article></body></html>`,
  finalUrl: `https://site.example/${word}`,
});

interface Deferred<T> {
  readonly promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

const flush = async () => {
  for (let round = 0; round < 5; round += 1) await new Promise((resolve) => setTimeout(resolve, 0));
};

function setup(articles: Article[], overrides: Partial<ReaderDeps> = {}, ui: Partial<Snapshot["ui"]> = {}) {
  const base = makeSnapshot({ feeds: [makeFeed("f"), makeFeed("g")], articles });
  const store = new LibraryStore({ ...base, ui: { ...base.ui, ...ui } });
  const toasts: string[] = [];
  const { reading } = makeReadingController(store, { confirmations: { askConfirmation: async () => true } });
  const pages = new Map<string, Deferred<FullArticlePage>>();
  const fetched: string[] = [];
  const fetchFullArticle = vi.fn(async (url: string) => {
    fetched.push(url);
    const held = pages.get(url);
    if (held) return held.promise;
    return page(url.split("/").pop() ?? "x");
  });
  const reader = new ReaderController({
    store,
    reading,
    fetchFullArticle,
    extract: async (html, finalUrl, feedText, now) => extractReaderArticle(html, finalUrl, feedText, now),
    ensureArticleBody: async () => null,
    isBodyLoaded: () => false,
    toasts: { showToast: (text) => toasts.push(text) },
    clock: new FakeClock(new Date("2026-06-01T08:00:00Z")),
    ...overrides,
  });
  const article = (id: string) => store.get().articles.find((entry) => entry.id === id)!;
  const hold = (url: string) => {
    const held = deferred<FullArticlePage>();
    pages.set(url, held);
    return held;
  };
  return { store, reading, reader, toasts, fetched, article, hold };
}

const two = () => [
  makeArticle("a", "f", { url: "https://site.example/alpha" }),
  makeArticle("b", "f", { url: "https://site.example/beta" }),
];

describe("switching articles while a copy is fetched", () => {
  test("a late copy lands in its own article and never in the one now shown", async () => {
    const { reading, reader, article, hold, toasts } = setup(two(), {}, { sourceViewModes: { f: "reader" } });
    const alpha = hold("https://site.example/alpha");
    const beta = hold("https://site.example/beta");
    reading.openArticle(article("a"));
    await flush();
    expect(reader.get().fetchingArticleId).toBe("a");
    reading.openArticle(article("b"));
    await flush();
    expect(reader.get().fetchingArticleId).toBe("b");

    alpha.resolve(page("alpha"));
    await flush();
    expect(article("a").readerHtml).toContain("alpha");
    expect(article("b").readerHtml).toBe("");
    // The newer fetch still runs: the late one did not clear its mark.
    expect(reader.get().fetchingArticleId).toBe("b");
    expect(toasts).toEqual(["Mozilla Readability выделил текст и сохранил его локально."]);

    beta.resolve(page("beta"));
    await flush();
    expect(article("b").readerHtml).toContain("beta");
    expect(article("b").readerHtml).not.toContain("alpha");
    expect(reader.get().fetchingArticleId).toBeNull();
  });

  test("a late failure is kept with its own article and shows only while that article is selected", async () => {
    const { reading, reader, article, hold } = setup(two(), {}, { sourceViewModes: { f: "reader" } });
    const alpha = hold("https://site.example/alpha");
    reading.openArticle(article("a"));
    await flush();
    reading.openArticle(article("b"));
    await flush();
    alpha.reject("Страница ответила с кодом 503");
    await flush();
    expect(reader.errorFor("b")).toBe("");
    expect(reader.errorFor("a")).toBe("Страница ответила с кодом 503");
    // Opening another article clears it.
    reading.openArticle(article("a"));
    expect(reader.errorFor("a")).toBe("");
  });

  test("a second request for the article being fetched is ignored", async () => {
    const { reading, reader, article, hold, fetched } = setup(two());
    hold("https://site.example/alpha");
    reading.openArticle(article("a"));
    void reader.fetchReaderCopy();
    void reader.fetchReaderCopy();
    await flush();
    expect(fetched).toEqual(["https://site.example/alpha"]);
  });
});

describe("a failed extraction", () => {
  test("keeps the article's own text, its copy and its read mark, and says why", async () => {
    const stored = makeArticle("a", "f", {
      url: "https://site.example/alpha",
      content: "The feed's own text.",
      readerHtml: "<p>older copy</p>",
      read: false,
    });
    const { reading, reader, store, article } = setup([stored], {
      fetchFullArticle: async () => ({ html: "<html><body><p>short</p></body></html>", finalUrl: "https://site.example/alpha" }),
    });
    reading.openArticle(article("a"));
    await flush();
    reading.toggleRead("a");
    expect(article("a").read).toBe(false);
    const before = store.get();
    await reader.fetchReaderCopy();
    expect(reader.errorFor("a")).toBe("Mozilla Readability нашёл слишком мало текста. Откройте страницу в режиме «Сайт».");
    expect(store.get()).toBe(before);
    expect(article("a")).toMatchObject({ read: false, content: "The feed's own text.", readerHtml: "<p>older copy</p>" });
  });

  test("shows the pipeline's message unchanged in English", async () => {
    const { reading, reader, article } = setup(
      two(),
      { fetchFullArticle: async () => ({ html: " ", finalUrl: "x" }) },
      { locale: "en" },
    );
    reading.openArticle(article("a"));
    await reader.fetchReaderCopy();
    expect(reader.errorFor("a")).toBe(PIPELINE_ERRORS.empty);
  });
});

describe("stored copies and the view mode", () => {
  test("a copy in the stored body is shown without touching the network", async () => {
    const body: ArticleBodyChange = {
      articleId: "a",
      content: "",
      readerHtml: "<p>stored</p>",
      readerTitle: "",
      readerByline: "",
      readerSiteName: "",
      readerFetchedAt: "2026-01-01T00:00:00.000Z",
    };
    const { reading, reader, article, fetched } = setup(
      two(),
      { ensureArticleBody: async () => body },
      { sourceViewModes: { f: "reader" } },
    );
    reading.openArticle(article("a"));
    await flush();
    expect(fetched).toEqual([]);
    expect(reader.get()).toMatchObject({ viewMode: "reader", fetchingArticleId: null, error: null });
  });

  test("the page is asked for at once when the body is in memory, and only after the body's load otherwise", async () => {
    const inMemory = setup(two(), { isBodyLoaded: () => true }, { sourceViewModes: { f: "reader" } });
    inMemory.reading.openArticle(inMemory.article("a"));
    expect(inMemory.fetched).toEqual(["https://site.example/alpha"]);

    const load = deferred<ArticleBodyChange | null>();
    const stored = setup(two(), { ensureArticleBody: () => load.promise }, { sourceViewModes: { f: "reader" } });
    stored.reading.openArticle(stored.article("a"));
    await flush();
    expect(stored.fetched).toEqual([]);
    load.resolve(null);
    await flush();
    expect(stored.fetched).toEqual(["https://site.example/alpha"]);
    expect(stored.article("a").readerHtml).not.toBe("");
  });

  test("the READER tab is remembered for the source and opens its next article there", async () => {
    const { reading, reader, store, article, fetched } = setup(two());
    reading.openArticle(article("a"));
    expect(reader.get().viewMode).toBe("rss");
    reader.showReaderView();
    await flush();
    expect(store.get().ui.sourceViewModes).toEqual({ f: "reader" });
    expect(article("a").readerHtml).toContain("alpha");
    reading.openArticle(article("b"));
    await flush();
    expect(reader.get().viewMode).toBe("reader");
    expect(fetched).toEqual(["https://site.example/alpha", "https://site.example/beta"]);
    reader.showRssView();
    expect(store.get().ui.sourceViewModes).toEqual({ f: "rss" });
  });

  test("with remembering off every article opens in RSS", () => {
    const { reading, reader, article } = setup(two(), {}, { rememberSourceViewModes: false, sourceViewModes: { f: "reader" } });
    reading.openArticle(article("a"));
    expect(reader.get().viewMode).toBe("rss");
  });
});

describe("copies made for the library", () => {
  test("marking a favourite fetches a copy quietly; unmarking and a copy in the store fetch nothing", async () => {
    const storedBody = (id: string): ArticleBodyChange | null =>
      id === "b"
        ? {
            articleId: "b",
            content: "",
            readerHtml: "<p>kept</p>",
            readerTitle: "",
            readerByline: "",
            readerSiteName: "",
            readerFetchedAt: "",
          }
        : null;
    const { reading, article, fetched, toasts } = setup(two(), { ensureArticleBody: async (id) => storedBody(id) });
    reading.toggleFavorite("a");
    await flush();
    expect(article("a").readerHtml).toContain("alpha");
    expect(toasts).toEqual([]);
    reading.toggleFavorite("a");
    reading.toggleReadLater("b");
    await flush();
    expect(fetched).toEqual(["https://site.example/alpha"]);
  });

  test("a failed background copy leaves the article as it was and tells nobody", async () => {
    const { reading, reader, store, article } = setup(two(), {
      fetchFullArticle: async () => {
        throw "Страница не ответила за 15 секунд.";
      },
    });
    reading.toggleReadLater("a");
    const before = store.get();
    await flush();
    expect(store.get()).toBe(before);
    expect(article("a").readerHtml).toBe("");
    expect(reader.get().error).toBeNull();
  });
});
