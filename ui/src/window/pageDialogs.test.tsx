// The window's dialogs in the whole page over the stand-in host: the starter catalog at the first
// start and subscribing from it, Escape closing the topmost layer first, and the page's own edit
// menu in place of the browser's.
import { act } from "react";
import { FakeHost } from "../host/fakeHost";
import { STARTER_ENTRIES } from "../catalog/catalogEntries";
import { buttonIn as buttonUnder, click, eachWindowTest, mountPage, submit, type, waitFor } from "./pageTestKit";
import { App } from "../App";
import { createAppRuntime } from "./appRuntime";
import { mountRoot } from "../testing/mountTestKit";

let mount: HTMLDivElement;

async function render(host: FakeHost) {
  mount = pages.keep(await mountPage(host)).element;
}

const $ = <T extends Element = HTMLElement>(selector: string) => mount.querySelector<T>(selector);
const buttonIn = (scope: string, label: string) => buttonUnder($(scope)!, label);
const escape = () =>
  act(async () => void document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));

const pages = eachWindowTest();

test("a page drawn after its library has already loaded still opens the starter catalog, once", async () => {
  const host = new FakeHost();
  const runtime = createAppRuntime(host);
  await runtime.persistence.startupLoad();
  const { element, root, unmount } = mountRoot();
  pages.keep({ element, unmount });
  mount = element;
  await act(async () => root.render(<App runtime={runtime} />));
  await waitFor("the starter catalog", () => $(".starter-dialog") !== null);
  await click(buttonIn(".starter-dialog", "Закрыть"));
  await act(async () => root.render(<App runtime={runtime} />));
  expect($(".starter-dialog")).toBeNull();
});

test("the catalog is open as the desktop first shows; a subscription from it reaches the store", async () => {
  const host = new FakeHost();
  host.on("fetch_feed", (args) => ({
    title: "",
    feedUrl: String(args.url),
    siteUrl: "https://site.test/",
    faviconUrl: "",
    notModified: false,
    etag: "",
    lastModified: "",
    items: [
      {
        id: "1",
        title: `From ${String(args.url)}`,
        url: "https://site.test/1",
        publishedAt: "2026-08-01T10:00:00Z",
        excerpt: "",
        content: "",
        imageUrl: "",
      },
    ],
  }));
  // No story grouping: its worker cannot start here, and the notice of that would take the place of
  // the one this test reads, in the same turn as the subscriptions land.
  host.ui = { groupSimilar: false };
  await render(host);
  // Never a frame of the desktop without the catalog over it.
  expect($(".starter-dialog")).not.toBeNull();
  expect(buttonIn(".starter-footer", "ПРОДОЛЖИТЬ БЕЗ ПОДПИСОК")).toBeTruthy();

  await click(buttonIn(".starter-dialog", "ВЫБРАТЬ РЕКОМЕНДАЦИИ"));
  expect($(".starter-selected")?.textContent).toBe("ВЫБРАНО: 18");
  // A passing notice may be gone before a loaded machine looks again: every notice shown is kept.
  const notices: string[] = [];
  const watcher = new MutationObserver(() => {
    const shown = $(".toast")?.textContent ?? "";
    if (shown !== "" && notices.at(-1) !== shown) notices.push(shown);
  });
  watcher.observe(mount, { subtree: true, childList: true, characterData: true });
  await click(buttonIn(".starter-dialog", "ДОБАВИТЬ ВЫБРАННОЕ"));
  await waitFor("the starter catalog to close", () => $(".starter-dialog") === null);
  watcher.disconnect();
  expect(notices.some((notice) => notice.includes("Добавлено источников: 18."))).toBe(true);
  await waitFor("the catalog subscriptions to be stored", () => host.feeds.size === 18 && host.ui.starterCatalogSeen === true);
  const featured = STARTER_ENTRIES.filter((entry) => entry.region === "ru" && entry.featured).map((entry) => entry.url);
  // One at a time in list order; the refresh scheduler may fetch them again afterwards.
  expect(
    host
      .callsOf("fetch_feed")
      .slice(0, 18)
      .map((call) => call.args?.url),
  ).toEqual(featured);
  expect([...host.folders.values()].map((folder) => folder.name).sort()).toEqual(
    ["Игры", "ИИ", "Искусство", "Кино", "Наука и космос", "Технологии и IT"].sort(),
  );
});

test("Escape answers a question first, then closes the dialog under it", async () => {
  const host = new FakeHost();
  await render(host);
  await click(buttonIn(".starter-dialog", "Закрыть"));
  await click(buttonIn(".menu-bar", "Лента"));
  await click(buttonIn(".menu-dropdown", "Управление папками…"));
  expect($(".folder-manager-dialog")).not.toBeNull();
  await type($<HTMLInputElement>(".folder-manager-create input")!, "Новости");
  await submit($(".folder-manager-create")!);
  await waitFor("the folder manager's current folder", () => $(".folder-manager-current-header b")?.textContent === "Новости");
  await click(buttonIn(".folder-manager-order", "УДАЛИТЬ"));
  await waitFor("the confirmation dialog", () => $(".confirmation-dialog") !== null);
  await escape();
  expect($(".confirmation-dialog")).toBeNull();
  expect($(".folder-manager-dialog")).not.toBeNull();
  expect($(".folder-manager-list")?.textContent).toContain("Новости");
  await escape();
  expect($(".folder-manager-dialog")).toBeNull();
});

test("a right click gets the page's edit menu in a field, nothing on plain text, never the browser's", async () => {
  const host = new FakeHost();
  await render(host);
  const right = (target: Element) => {
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 5000, clientY: 10 });
    act(() => void target.dispatchEvent(event));
    return event.defaultPrevented;
  };
  const search = $<HTMLInputElement>(".search-input")!;
  expect(right(search)).toBe(true);
  const menu = $(".edit-menu");
  expect(menu?.getAttribute("aria-label")).toBe("Редактирование");
  // Kept inside the window: 240 pixels from its right edge.
  expect(menu?.style.left).toBe(`${window.innerWidth - 240}px`);
  const entries = [...menu!.querySelectorAll<HTMLButtonElement>(".popup-menu-entry")].map(
    (entry) => `${entry.textContent?.trim()}${entry.disabled ? " (off)" : ""}`,
  );
  expect(entries).toEqual([
    "↶ ОТМЕНИТЬ",
    "✂ ВЫРЕЗАТЬ (off)",
    "▣ КОПИРОВАТЬ (off)",
    "⌕ ИСКАТЬ В GOOGLE (off)",
    "▤ ВСТАВИТЬ",
    "× УДАЛИТЬ (off)",
    "□ ВЫДЕЛИТЬ ВСЁ",
  ]);
  expect(right($(".status-bar")!)).toBe(true);
  expect($(".edit-menu")).toBeNull();
});
