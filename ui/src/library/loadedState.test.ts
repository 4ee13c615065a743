import { normalizeArticleFields, normalizeLoadedState } from "./loadedState";
import { articlesFromFetch, fetchValidators, mergeFetchResult, mergeFetchedItems } from "./fetchMerge";
import { makeArticle, makeFeed, makeFetchResult } from "./testRecords";
import type { FeedFetchResult } from "./records";

describe("normalizeLoadedState", () => {
  const loaded = normalizeLoadedState(
    {
      folders: [
        { id: "f2", name: " <b>Second</b> ", position: 3, createdAt: "2024-01-01" },
        { id: "f1", name: "First", position: 0.5, createdAt: 7 },
        { id: "gone", name: "   ", position: 2 },
        { id: 5, name: "not text id" },
      ],
      feeds: [
        {
          id: "a",
          name: "A &amp; B",
          folderId: "gone",
          icon: "computer",
          color: "#1745A3",
          faviconUrl: "x",
          useFavicon: true,
          status: "refreshing",
          historyPage: 0,
          subscribed: "no",
        },
        {
          id: "b",
          folderId: "f2",
          icon: "weird",
          color: 5,
          faviconUrl: "",
          useFavicon: true,
          status: "error",
          historyPage: "3",
          subscribed: false,
          etag: 1,
        },
      ],
      articles: [
        {
          id: "a:1",
          feedId: "a",
          title: "<i>T</i>",
          excerpt: "Text  \nRead more",
          readerHtml: 3,
          favoriteAt: 5,
          readLaterAt: "2024",
        },
      ],
      theme: "blue",
      backup: { automatic: "yes", directory: 4 },
      ui: { textScale: 2 },
    },
    "RU",
    "2024-05-05T00:00:00.000Z",
  );

  test("folders: cleaned, empty names dropped, sorted and renumbered", () => {
    expect(loaded.folders).toEqual([
      { id: "f1", name: "First", position: 0, createdAt: "2024-05-05T00:00:00.000Z" },
      { id: "f2", name: "Second", position: 1, createdAt: "2024-01-01" },
    ]);
  });

  test("feeds: dropped folder, older appearance, favicon flag, status, history page", () => {
    const [a, b] = loaded.feeds;
    expect(a).toMatchObject({
      name: "A & B",
      folderId: "",
      icon: "technology",
      color: "#075bd8",
      useFavicon: true,
      status: "ok",
      historyPage: 1,
      subscribed: true,
    });
    expect(b).toMatchObject({
      folderId: "f2",
      icon: "news",
      color: "#075bd8",
      useFavicon: false,
      status: "error",
      historyPage: 3,
      subscribed: false,
      etag: "",
      lastModified: "",
    });
  });

  test("articles, theme, backup and settings", () => {
    expect(loaded.articles[0]).toMatchObject({
      title: "T",
      excerpt: "Text",
      readerHtml: "",
      favoriteAt: null,
      readLaterAt: "2024",
      read: false,
    });
    expect(loaded.theme).toBeNull();
    expect(loaded.backup).toEqual({ automatic: false, directory: "", lastBackupAt: null });
    expect(loaded.ui.textScale).toBe(1.4);
    expect(loaded.ui.locale).toBe("ru");
  });

  test("articles that come as lists by field are normalised as the same records are", () => {
    const raw: Record<string, unknown>[] = [
      { id: "a:1", feedId: "a", title: " <b>Hi</b> &amp; bye ", url: "u", publishedAt: "p", excerpt: "E  \n\n\n\nx" },
      {
        id: "a:2",
        feedId: "a",
        title: 5,
        content: "C Читать далее",
        read: 1,
        favoriteAt: "t",
        readLaterAt: 3,
        readerTitle: null,
      },
      { id: "a:3", feedId: "a", title: "T", imageUrl: "i", readerHtml: "<p>r</p>", read: true, readerFetchedAt: "f" },
    ];
    const keys = [...new Set(raw.flatMap((entry) => Object.keys(entry)))];
    // A field no article has is no list at all; the others hold a value for every article.
    const fields = Object.fromEntries(keys.map((key) => [key, raw.map((entry) => entry[key])]));
    const records = normalizeLoadedState({ articles: raw }, "RU", "2024-05-05T00:00:00.000Z").articles;
    expect(records[0]!.title).toBe("Hi & bye");
    expect(normalizeArticleFields(fields, raw.length)).toEqual(records);
    expect(normalizeArticleFields({}, 0)).toEqual([]);
  });

  test("nothing at all gives the empty library", () => {
    const empty = normalizeLoadedState(null, "US", "2024-05-05T00:00:00.000Z");
    expect(empty).toMatchObject({ folders: [], feeds: [], articles: [], theme: null });
    expect(empty.ui.locale).toBe("en");
  });
});

const result = (overrides: Partial<FeedFetchResult> = {}): FeedFetchResult => makeFetchResult([], overrides);

describe("folding a fetch into the library", () => {
  test("articles from a fetch", () => {
    const [article] = articlesFromFetch(
      result({
        items: [
          {
            id: "i1",
            title: "&lt;b&gt;Hi&lt;/b&gt;",
            url: "u",
            publishedAt: "p",
            excerpt: "E  \n\n\n\nx",
            content: "C Читать далее",
            imageUrl: "img",
          },
        ],
      }),
      "feed",
      true,
    );
    expect(article).toEqual(
      makeArticle("feed:i1", "feed", {
        title: "Hi",
        url: "u",
        publishedAt: "p",
        excerpt: "E\n\nx",
        content: "C",
        imageUrl: "img",
        read: true,
      }),
    );
  });

  test.each([
    [true, { etag: "", lastModified: "", force: true }],
    [false, { etag: "e", lastModified: "m", force: false }],
  ])("validators when forced is %s", (forced, expected) => {
    expect(fetchValidators(makeFeed("f", { etag: "e", lastModified: "m" }), forced)).toEqual(expected);
  });

  test.each([
    ["notModified keeps historyExhausted", true, true],
    ["any other refresh clears it", false, false],
  ])("%s", (_name, notModified, exhausted) => {
    const feed = makeFeed("f", { historyExhausted: true, status: "refreshing" });
    expect(mergeFetchResult(feed, result({ notModified }), "now")).toMatchObject({
      historyExhausted: exhausted,
      status: "ok",
      lastUpdated: "now",
    });
  });

  test("site, favicon and validators are taken only when given", () => {
    const feed = makeFeed("f", { etag: "old", lastModified: "old", siteUrl: "s" });
    expect(mergeFetchResult(feed, result({ faviconUrl: "icon", etag: "new" }), "now")).toMatchObject({
      siteUrl: "s",
      faviconUrl: "icon",
      useFavicon: true,
      etag: "new",
      lastModified: "old",
      name: feed.name,
      url: feed.url,
    });
    const withIcon = makeFeed("f", { faviconUrl: "have", useFavicon: false });
    expect(mergeFetchResult(withIcon, result({ faviconUrl: "other" }), "now").useFavicon).toBe(false);
  });

  // A source added by its site's address keeps the icon its page named; a refresh reads only the
  // feed, which brings the host's "/favicon.ico" guess unless the feed names an icon itself.
  test.each([
    [
      "the guess on the site keeps the stored icon",
      "https://site.example/blog/",
      "https://site.example/favicon.ico",
      "https://site.example/favicon.png",
    ],
    [
      "a newly declared icon replaces it",
      "https://site.example/",
      "https://site.example/static/icon.svg",
      "https://site.example/static/icon.svg",
    ],
    [
      "the guess on another site is a declared icon",
      "https://site.example/",
      "https://cdn.example/favicon.ico",
      "https://cdn.example/favicon.ico",
    ],
  ])("%s", (_name, siteUrl, faviconUrl, kept) => {
    const feed = makeFeed("f", { faviconUrl: "https://site.example/favicon.png", useFavicon: true });
    expect(mergeFetchResult(feed, result({ siteUrl, faviconUrl }), "now")).toMatchObject({ faviconUrl: kept, useFavicon: true });
  });

  test("a feed without an icon takes the guess, and shows it", () => {
    const feed = makeFeed("f", { faviconUrl: "", useFavicon: false });
    const merged = mergeFetchResult(
      feed,
      result({ siteUrl: "https://site.example/", faviconUrl: "https://site.example/favicon.ico" }),
      "now",
    );
    expect(merged).toMatchObject({ faviconUrl: "https://site.example/favicon.ico", useFavicon: true });
  });

  test("merge keeps the user's marks and reader copy of known items", () => {
    const favourite = makeArticle("f:1", "f", {
      title: "Old",
      read: true,
      favoriteAt: "fav",
      readerHtml: "<p>r</p>",
      readerFetchedAt: "t",
    });
    const other = makeArticle("f:2", "f");
    const incoming = [
      makeArticle("f:3", "f", { title: "New first" }),
      makeArticle("f:1", "f", { title: "New", content: "body", url: "u2" }),
      makeArticle("f:3", "f", { title: "New later" }),
    ];
    const merged = mergeFetchedItems([favourite, other], incoming);
    expect(merged.map((article) => article.id)).toEqual(["f:3", "f:1", "f:2"]);
    expect(merged[0]!.title).toBe("New later");
    expect(merged[1]).toMatchObject({
      title: "New",
      content: "body",
      url: "u2",
      read: true,
      favoriteAt: "fav",
      readerHtml: "<p>r</p>",
      readerFetchedAt: "t",
    });
    expect(merged[2]).toBe(other);
  });

  test("a merge into the list the last merge made knows what it added; one into an older list knows that list", () => {
    const old = makeArticle("f:1", "f", { read: true });
    const base = [old];
    const first = mergeFetchedItems(base, [makeArticle("f:2", "f", { title: "Fetched" })]);
    const marked = first.map((article) => (article.id === "f:2" ? { ...article, favoriteAt: "fav" } : article));
    // The marked list is another list: its ids are gathered from it.
    const second = mergeFetchedItems(marked, [makeArticle("f:2", "f", { title: "Again" }), makeArticle("f:3", "f")], 1);
    expect(second.map((article) => [article.id, article.title, article.favoriteAt])).toEqual([
      ["f:2", "Again", "fav"],
      ["f:3", "Title f:3", null],
      ["f:1", old.title, null],
    ]);
    const third = mergeFetchedItems(second, [makeArticle("f:3", "f", { title: "Third" }), makeArticle("f:1", "f")]);
    expect(third.map((article) => [article.id, article.title])).toEqual([
      ["f:2", "Again"],
      ["f:3", "Third"],
      ["f:1", "Title f:1"],
    ]);
    expect(third[2]!.read).toBe(true);
    // The first list handed its ids on, yet a merge into it again still finds f:1 known and f:2 new.
    expect(mergeFetchedItems(base, [makeArticle("f:2", "f"), makeArticle("f:1", "f")]).map((article) => article.id)).toEqual([
      "f:2",
      "f:1",
    ]);
    expect(mergeFetchedItems(first, [])).toEqual(first);
  });
});
