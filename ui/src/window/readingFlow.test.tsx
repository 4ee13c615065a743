// The reading side in the whole page over the stand-in host: adding a source through the dialog,
// opening an article, and its read mark and favourite reaching the store for the next start.
import { FakeHost } from "../host/fakeHost";
import { makeFeed } from "../library/testRecords";
import { buttonIn, click, eachWindowTest, mountPage, submit, type, waitFor } from "./pageTestKit";

let mount: HTMLDivElement;

async function render(host: FakeHost) {
  mount = pages.keep(await mountPage(host, ".workspace")).element;
}

const button = (label: string) => buttonIn(mount, label);

beforeEach(() => {
  // jsdom lays nothing out: the list gets a window to draw its rows into.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.classList.contains("article-list") ? 600 : 0;
  });
});

const pages = eachWindowTest();

test("a source added by its site address; the opened article's read mark and favourite are stored", async () => {
  const host = new FakeHost();
  // Only the dialog's fetch: a start-up refresh 2.5 s in (a loaded machine gets there) would fetch
  // the feed's own address and retitle the article.
  host.ui = { refreshFeedsOnStartup: false };
  host.on("fetch_feed", (args) => ({
    title: "Example",
    feedUrl: "https://example.org/feed.xml",
    siteUrl: "https://example.org/",
    faviconUrl: "",
    notModified: false,
    etag: "",
    lastModified: "",
    items: [
      {
        id: "1",
        title: `Found at ${String(args.url)}`,
        url: "https://example.org/1",
        publishedAt: "2026-05-20T10:00:00Z",
        excerpt: "Lead",
        content: "",
        imageUrl: "",
      },
    ],
  }));
  await render(host);
  await click(button("ДОБАВИТЬ ИСТОЧНИК"));
  await type(mount.querySelector<HTMLInputElement>("#add-source-address")!, "https://example.org/");
  await submit(mount.querySelector("form.add-source-dialog")!);
  await waitFor("the add-source dialog to close", () => mount.querySelector(".add-source-dialog") === null);
  expect(host.callsOf("fetch_feed")[0]?.args).toEqual({ url: "https://example.org/", etag: "", lastModified: "", force: false });
  expect(mount.querySelector(".feed-row")?.textContent).toContain("Example");
  const card = mount.querySelector<HTMLElement>(".article-card")!;
  expect(card.textContent).toContain("Found at https://example.org/");
  await click(card);
  await click(button("☆ В ИЗБРАННОЕ"));
  await waitFor("the added source", () => {
    const stored = [...host.articles.values()][0]?.row;
    return stored?.read === true && stored.favoriteAt !== null;
  });
  expect(mount.querySelector(".reader-title")?.textContent).toBe("Found at https://example.org/");
  expect([...host.feeds.values()].map((feed) => feed.url)).toEqual(["https://example.org/feed.xml"]);
  // The whole page in jsdom is slow on a loaded machine; the steps above each wait for their condition.
}, 30_000);

test("the runtime's refresh scheduler begins with the loaded library: one start-up refresh of its feed", async () => {
  const host = new FakeHost();
  host.feeds.set("f", makeFeed("f", { url: "https://example.org/feed.xml" }));
  host.ui = { refreshFeedsOnStartup: true, periodicRefreshEnabled: false };
  host.on("fetch_feed", () => ({
    title: "Example",
    feedUrl: "https://example.org/feed.xml",
    siteUrl: "https://example.org/",
    faviconUrl: "",
    notModified: true,
    etag: "",
    lastModified: "",
    items: [],
  }));
  await render(host);
  await waitFor("the first fetch", () => host.callsOf("fetch_feed").length > 0);
  expect(host.callsOf("fetch_feed").map((call) => call.args?.url)).toEqual(["https://example.org/feed.xml"]);
}, 30_000);
