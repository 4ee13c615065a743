// The reader view in the whole page over the stand-in host: the READER tab fetches the article's
// page, the copy shows with its images from the media scheme and without anything the page ran,
// its links open outside, and the copy reaches the store; a failure keeps the feed's text.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { act } from "react";
import { App } from "../App";
import { createAppRuntime } from "./appRuntime";
import { FakeHost } from "../host/fakeHost";
import { makeArticle, makeFeed } from "../library/testRecords";
import { installReaderWorker } from "../reader/testReaderWorker";
import { eachWindowTest, waitFor } from "./pageTestKit";
import { mountRoot } from "../testing/mountTestKit";
import type { Mounted } from "../testing/mountTestKit";

const NEWS = readFileSync(resolve(__dirname, "../reader/fixtures/news-article.html"), "utf8");
const ARTICLE_URL = "https://gazette.example.org/news/harbour-lights";

let page: Mounted;
let uninstallWorker: () => void = () => undefined;

const button = (label: string) =>
  [...page.element.querySelectorAll<HTMLButtonElement>("button")].find((element) => element.textContent?.includes(label))!;
const click = (element: Element) =>
  act(async () => void element.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true })));

function seededHost(): FakeHost {
  const host = new FakeHost();
  host.feeds.set("f", makeFeed("f", { name: "Gazette", siteUrl: "https://gazette.example.org/" }));
  host.storeArticle(
    makeArticle("a", "f", {
      title: "Harbour lights",
      url: ARTICLE_URL,
      excerpt: "The old lamps are lit again.",
      publishedAt: "2026-05-20T10:00:00.000Z",
    }),
  );
  host.bodies.set("a", {
    articleId: "a",
    content: "The feed's own paragraph about the lamps.",
    readerHtml: "",
    readerTitle: "",
    readerByline: "",
    readerSiteName: "",
    readerFetchedAt: "",
  });
  host.on("resolve_safe_media_asset", (args) => {
    if (String(args.url).includes("quay-lamps")) return "kavri-media://localhost/quay";
    throw "Изображение повреждено или имеет неподдерживаемый формат.";
  });
  return host;
}

async function openInReader(host: FakeHost) {
  page = pages.keep(mountRoot());
  await act(async () => page.root.render(<App runtime={createAppRuntime(host)} />));
  await waitFor("the article card", () => page.element.querySelector(".article-card") !== null);
  await click(page.element.querySelector(".article-card")!);
  await click(page.element.querySelector(".reader-mode-tabs [role=tab]:nth-child(2)")!);
}

beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.classList.contains("article-list") ? 600 : 0;
  });
  uninstallWorker = installReaderWorker();
});

afterEach(() => {
  uninstallWorker();
});

const pages = eachWindowTest();

test("the READER tab fetches a copy that shows through the media scheme and is stored", async () => {
  const host = seededHost();
  host.on("fetch_full_article", () => ({ html: NEWS, finalUrl: ARTICLE_URL }));
  await openInReader(host);
  await waitFor("the reader copy's picture", () => page.element.querySelector(".reader-extracted-content img") !== null);
  expect(host.callsOf("fetch_full_article").map((call) => call.args)).toEqual([{ url: ARTICLE_URL }]);

  const content = page.element.querySelector<HTMLElement>(".reader-extracted-content")!;
  const images = [...content.querySelectorAll("img")];
  // The one image the host served shows from the media scheme; the one it refused is left out.
  expect(images.map((image) => image.getAttribute("src"))).toEqual(["kavri-media://localhost/quay"]);
  expect(content.innerHTML).not.toMatch(/<script|onclick|https:\/\/cdn\.example\.org|data-kavri-source/);
  expect(page.element.querySelector(".reader-title")?.textContent).toBe("Harbour lights return | Coastal Gazette");
  expect(page.element.querySelector(".reader-byline")?.textContent).toContain("Mara Lindqvist");
  expect(button("↻ ОБНОВИТЬ ТЕКСТ")).toBeDefined();

  await click(content.querySelector("a[href]")!);
  expect(host.openedUrls).toEqual(["https://gazette.example.org/guides/led-retrofit"]);

  await waitFor("the stored reader copy", () => (host.bodies.get("a")?.readerHtml ?? "") !== "");
  expect(host.bodies.get("a")).toMatchObject({
    content: "The feed's own paragraph about the lamps.",
    readerSiteName: "Coastal Gazette",
  });
  expect(host.ui.sourceViewModes).toEqual({ f: "reader" });
}, 30_000);

test("a failed fetch shows its reason over the feed's own text and stores nothing", async () => {
  const host = seededHost();
  host.failNext("fetch_full_article", "Страница ответила с кодом 404");
  await openInReader(host);
  await waitFor("the reader's fetch error", () => page.element.querySelector(".reader-fetch-error") !== null);
  expect(page.element.querySelector(".reader-fetch-error")?.textContent).toContain("Страница ответила с кодом 404");
  expect(page.element.querySelector(".reader-feed-fallback")?.textContent).toContain("The feed's own paragraph about the lamps.");
  expect(page.element.querySelector(".reader-actions-panel")?.classList.contains("has-error")).toBe(true);
  expect(host.bodies.get("a")?.readerHtml).toBe("");
  expect(button("↓ ЗАГРУЗИТЬ ПОЛНЫЙ ТЕКСТ").disabled).toBe(false);
}, 30_000);
