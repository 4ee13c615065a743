// Small record builders shared by the page's tests.
import type { Article, Feed, FeedFetchResult, FeedItem, Folder, Snapshot } from "./records";
import { DEFAULT_BACKUP } from "./records";
import { defaultUiSettings } from "./uiSettings";

export function makeFeed(id: string, overrides: Partial<Feed> = {}): Feed {
  return {
    id,
    name: `Feed ${id}`,
    url: `https://example.com/${id}.xml`,
    siteUrl: "https://example.com/",
    folderId: "",
    icon: "news",
    color: "#075bd8",
    faviconUrl: "",
    useFavicon: false,
    status: "ok",
    lastUpdated: "2024-01-01T00:00:00.000Z",
    historyPage: 1,
    historyExhausted: false,
    subscribed: true,
    etag: "",
    lastModified: "",
    ...overrides,
  };
}

export function makeArticle(id: string, feedId: string, overrides: Partial<Article> = {}): Article {
  return {
    id,
    feedId,
    title: `Title ${id}`,
    url: `https://example.com/${id}`,
    publishedAt: "2024-01-01T00:00:00.000Z",
    excerpt: "",
    content: "",
    imageUrl: "",
    readerHtml: "",
    readerTitle: "",
    readerByline: "",
    readerSiteName: "",
    readerFetchedAt: "",
    read: false,
    favoriteAt: null,
    readLaterAt: null,
    ...overrides,
  };
}

export function makeFolder(id: string, name: string, position: number): Folder {
  return { id, name, position, createdAt: "2024-01-01T00:00:00.000Z" };
}

export function makeSnapshot(overrides: Partial<Snapshot> = {}): Snapshot {
  return {
    folders: [],
    feeds: [],
    articles: [],
    theme: "light",
    backup: DEFAULT_BACKUP,
    ui: defaultUiSettings("ru"),
    ...overrides,
  };
}

/** The library as a plain value with the get/update pair the refresh code takes. */
export function memoryLibrary(initial: Snapshot): {
  state: Snapshot;
  /** The library as a window would show it: changed by update and draw, not by updateUndrawn. */
  drawn: Snapshot;
  get(): Snapshot;
  update(change: (state: Snapshot) => Snapshot): void;
  updateUndrawn(change: (state: Snapshot) => Snapshot): void;
  draw(): void;
} {
  const access = {
    state: initial,
    drawn: initial,
    get: () => access.state,
    update: (change: (state: Snapshot) => Snapshot) => {
      access.state = change(access.state);
      access.drawn = access.state;
    },
    updateUndrawn: (change: (state: Snapshot) => Snapshot) => {
      access.state = change(access.state);
    },
    draw: () => {
      access.drawn = access.state;
    },
  };
  return access;
}

/** A fetch answer with the given items and nothing else known. */
export function makeFetchResult(items: FeedItem[], overrides: Partial<FeedFetchResult> = {}): FeedFetchResult {
  return {
    title: "T",
    feedUrl: "",
    siteUrl: "",
    faviconUrl: "",
    notModified: false,
    etag: "",
    lastModified: "",
    items,
    ...overrides,
  };
}
