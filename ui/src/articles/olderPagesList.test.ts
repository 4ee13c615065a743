// The list's end with older pages: everything shown asks for the next pages, and a page that
// brings older items grows the view it was asked for, never another.
import { makeReadingController } from "./testReadingController";
import { LibraryStore } from "../library/libraryStore";
import { makeArticle, makeFeed, makeFetchResult, makeSnapshot } from "../library/testRecords";
import type { FeedFetchResult, FeedItem } from "../library/records";
import { LIST_PAGE } from "./listView";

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
  const fetchFeed = vi.fn(answer);
  const { reading, olderPages } = makeReadingController(store, { fetchFeed, withOlderPages: true });
  return { reading, store, fetchFeed, olderPages: olderPages! };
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
