// Site mode in the whole window over the stand-in host: the SITE tab opens the article browser,
// Ctrl+= zooms it whatever the shortcut setting says, a link to another site asks first and
// Escape drops the question before anything else closes, a dialog pauses the page, and the
// close flow closes the browser.
import { FakeHost } from "../host/fakeHost";
import { fakeArticleBrowser } from "../host/fakeArticleBrowser";
import { makeArticle, makeFeed } from "../library/testRecords";
import { buttonIn, click, mountWindow, waitFor } from "./pageTestKit";
import type { MountedWindow } from "./pageTestKit";
import { act } from "react";

let page: MountedWindow | null = null;
beforeEach(() => {
  // jsdom lays nothing out: the list gets a window to draw its rows into.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.classList.contains("article-list") ? 600 : 0;
  });
});
afterEach(() => {
  page?.unmount();
  page = null;
  vi.restoreAllMocks();
});

function seededHost() {
  const host = new FakeHost();
  host.feeds.set("f", makeFeed("f", { name: "Gazette" }));
  host.storeArticle(makeArticle("a", "f", { title: "Harbour lights", url: "https://gazette.example/lights" }));
  host.ui = { hotkeysEnabled: false, starterCatalogSeen: true, refreshFeedsOnStartup: false, groupSimilar: false };
  return { host, browser: fakeArticleBrowser(host) };
}

const key = (init: KeyboardEventInit) =>
  act(async () => void window.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init })));

test("the SITE tab, the zoom keys, the external-link question and the close", async () => {
  const { host, browser } = seededHost();
  page = await mountWindow(host);
  const { element } = page;
  await waitFor("the article card", () => element.querySelector(".article-card") !== null);
  await click(element.querySelector(".article-card")!);
  const siteTab = [...element.querySelectorAll<HTMLButtonElement>(".reader-mode-tabs [role=tab]")][2]!;
  expect(siteTab.disabled).toBe(false);
  await click(siteTab);
  await waitFor(
    "the article in the browser",
    () => browser.open && browser.url === "https://gazette.example/lights" && browser.visible,
  );
  expect(element.querySelector<HTMLInputElement>(".embedded-browser-address input")!.value).toBe(
    "https://gazette.example/lights",
  );
  expect(element.querySelector(".reader-mode-tab.active")!.textContent).toBe("САЙТ");

  await key({ key: "=", ctrlKey: true });
  await waitFor("the zoom step", () => browser.zoom === 1.1);
  await key({ key: "Subtract", ctrlKey: true });
  await key({ key: "Subtract", ctrlKey: true });
  await waitFor("two steps out", () => browser.zoom === 0.9);
  expect(element.querySelector(".website-zoom-value")!.textContent).toBe("САЙТ\u00a090%");
  await key({ key: "0", metaKey: true });
  await waitFor("the reset", () => browser.zoom === 1);

  await act(async () =>
    host.emit("kavri://article-external-url", { url: "https://other.example/x", sameSite: false, kind: "link" }),
  );
  await waitFor("the external-link question", () => element.querySelector(".external-link-dialog") !== null);
  expect(element.querySelector(".external-link-host")!.textContent).toBe("other.example");
  expect(document.activeElement?.textContent).toBe("В БРАУЗЕРЕ ↗");
  await waitFor("the browser hidden under it", () => !browser.visible && browser.muted);
  await key({ key: "Escape" });
  await waitFor("the question gone", () => element.querySelector(".external-link-dialog") === null);
  await waitFor("the browser back", () => browser.visible);

  await click(buttonIn(element, "Справка"));
  await click([...element.querySelectorAll(".menu-entry")][0]!);
  await waitFor("the paused stage", () => element.querySelector(".embedded-browser-message-paused") !== null);
  expect(browser.visible).toBe(false);
  await key({ key: "Escape" });
  await waitFor(
    "the page shown again",
    () => element.querySelector(".embedded-browser-message-paused") === null && browser.visible,
  );

  await click(element.querySelector(".caption-close")!);
  await waitFor(
    "the browser closed by the close flow",
    () => !browser.open && host.destroyed === false && host.callsOf("exit_application").length === 1,
  );
  expect(host.callsOf("close_article_webview").length).toBeGreaterThanOrEqual(1);
});
