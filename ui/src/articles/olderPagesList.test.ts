// The list's end with older pages: everything shown asks for the next pages, and a page that
// brings older items grows the view it was asked for, never another.
import { ReadingController } from "./readingController";
import { LibraryStore } from "../library/libraryStore";
import { FetchTokens } from "../refresh/fetchTokens";
import { OlderPages } from "../refresh/olderPages";
import { Refresher } from "../refresh/refreshAll";
import { makeArticle, makeFeed, makeFetchResult, makeSnapshot } from "../library/testRecords";
import type { FeedFetchResult, FeedItem } from "../library/records";
import { LIST_PAGE } from "./listView";
import { SystemClock } from "../clock/clock";

const systemClock = new SystemClock();

function olderItems(count: number): FeedItem[] {
  return Array.from({ length: count }, (_, index) => ({
    id: `old-${index}`,
    title: `Old ${index}`,
    url: `https://site.test/old-${index}`,
    publishedAt: new Date(Date.UTC(2020, 0, 1) - index * 60_000).toISOString(),
    excerpt: "",
    content: "",
    imageUrl: "",
  }));
}

function setup(answer: () => Promise<FeedFetchResult>) {
  const store = new LibraryStore(
    makeSnapshot({
      feeds: [makeFeed("f", { url: "https://site.test/feed" })],
      articles: [makeArticle("f:new", "f", { publishedAt: "2026-05-01T00:00:00Z" })],
    }),
  );
  const tokens = new FetchTokens();
  const fetchFeed = vi.fn(answer);
  let reading: ReadingController | null = null;
  const olderPages = new OlderPages({
    clock: systemClock,
    library: store,
    fetchFeed,
    tokens,
    pageAdded: (key) => reading?.olderPageAdded(key),
  });
  const refresher = new Refresher({
    clock: systemClock,
    library: store,
    fetchFeed,
    tokens,
    showToast: () => undefined,
    locale: () => "ru",
  });
  reading = new ReadingController({
    clock: systemClock,
    store,
    fetchFeed,
    toasts: { showToast: () => undefined, showUndoToast: () => undefined },
    confirmations: { askConfirmation: async () => false },
    tokens,
    refresher,
    olderPages,
    ensureArticleBody: async () => null,
    isBodyLoaded: () => true,
    openUrl: async () => undefined,
  });
  return { reading, store, fetchFeed, olderPages };
}

const page = (items: FeedItem[]) => makeFetchResult(items, { title: "" });

test("with more items than shown the list grows and asks nothing of the feed", () => {
  const { reading, fetchFeed } = setup(async () => page([]));
  reading.loadMore(LIST_PAGE + 10);
  expect(reading.get().visibleCount).toBe(LIST_PAGE + 10);
  expect(fetchFeed).not.toHaveBeenCalled();
});

test("with everything shown the next page is fetched and the view shows 50 more", async () => {
  const { reading, store, olderPages } = setup(async () => page(olderItems(60)));
  reading.loadMore(1);
  expect(olderPages.get().loadingKey).toBe(reading.currentViewKey());
  await vi.waitFor(() => expect(olderPages.get().loadingKey).toBeNull());
  expect(store.get().articles).toHaveLength(61);
  expect(reading.get().visibleCount).toBe(2 * LIST_PAGE);
});

test("a page that arrives after the view changed leaves the new view's length alone", async () => {
  let release: (result: FeedFetchResult) => void = () => undefined;
  const { reading, olderPages } = setup(() => new Promise((resolve) => (release = resolve)));
  reading.loadMore(1);
  reading.selectSource("unread");
  const shown = reading.get().visibleCount;
  release(page(olderItems(5)));
  await vi.waitFor(() => expect(olderPages.get().loadingKey).toBeNull());
  expect(reading.get().visibleCount).toBe(shown);
});
