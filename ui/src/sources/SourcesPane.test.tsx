import { act } from "react";
import { mountEachTest } from "../testing/mountTestKit";
import { SourcesPane } from "./SourcesPane";
import { makeReadingController } from "../articles/testReadingController";
import { SourceMenus } from "./sourceMenus";
import { AddSourceController } from "./addSourceController";
import { LibraryStore } from "../library/libraryStore";
import { makeArticle, makeFeed, makeFolder, makeSnapshot } from "../library/testRecords";
import type { Snapshot } from "../library/records";
import { textsFor } from "../texts/testTexts";
import { SystemClock } from "../clock/clock";

const systemClock = new SystemClock();

const texts = textsFor("ru");

function draw(library: Snapshot, shownTexts: typeof texts = texts) {
  const store = new LibraryStore(library);
  const { reading, tokens, fetchFeed } = makeReadingController(store);
  const toasts = { showToast: () => undefined, showUndoToast: () => undefined };
  const sourceMenus = new SourceMenus({
    store,
    reading,
    toasts,
    confirmations: { askConfirmation: async () => false },
    tokens,
    clock: systemClock,
  });
  const addSource = new AddSourceController({
    store,
    reading,
    fetchFeed,
    toasts,
    clock: systemClock,
    closeMenus: () => sourceMenus.closeMenus(),
  });
  const menus = {
    openSourceMenu: sourceMenus.openSourceMenu.bind(sourceMenus),
    openFolderMenu: sourceMenus.openFolderMenu.bind(sourceMenus),
    openAddSource: () => addSource.open(),
  };
  const render = () =>
    act(async () =>
      mounted.root.render(
        <SourcesPane
          clock={systemClock}
          texts={shownTexts}
          library={store.get()}
          reading={reading}
          menus={menus}
          state={reading.get()}
          hidden={false}
          updateUi={(change) => store.update((state) => ({ ...state, ui: change(state.ui) }))}
        />,
      ),
    );
  return { reading, store, addSource, render };
}

const mounted = mountEachTest();

test("an empty library: no folders yet and the add-first button that opens the dialog", async () => {
  const { addSource, render } = draw(makeSnapshot());
  await render();
  expect(mounted.element.querySelector(".sidebar-note")?.textContent).toBe("папок пока нет");
  await act(async () => void mounted.element.querySelector<HTMLButtonElement>(".add-first")!.click());
  expect(addSource.get().open).toBe(true);
});

test("rows: counts, the refresh error, the refreshing glyph, and a click that selects", async () => {
  const library = makeSnapshot({
    folders: [makeFolder("f", "Наука", 0)],
    feeds: [
      makeFeed("a", { name: "Alpha", status: "error", folderId: "f" }),
      makeFeed("b", { name: "Beta", status: "refreshing" }),
      makeFeed("gone", { subscribed: false }),
    ],
    articles: [
      makeArticle("a1", "a"),
      makeArticle("b1", "b", { read: true }),
      makeArticle("g1", "gone", { favoriteAt: "2026-01-01T00:00:00Z" }),
    ],
  });
  const { reading, render } = draw(library);
  await render();
  const rows = [...mounted.element.querySelectorAll(".feed-row")];
  expect(rows.map((row) => row.querySelector(".source-row-name")?.textContent)).toEqual(["Alpha", "Beta"]);
  expect(rows[0]?.querySelector(".feed-row-status")?.textContent).toBe("ошибка обновления");
  expect(rows[0]?.querySelector(".source-glyph")?.classList.contains("status-error")).toBe(true);
  expect(rows[1]?.querySelector(".source-glyph")?.textContent).toBe("↻");
  const counts = [...mounted.element.querySelectorAll(".selection-row .source-row-count")].map((cell) => cell.textContent);
  expect(counts).toEqual(["2", "0", "1", "1", "0"]);
  expect(mounted.element.querySelector(".folder-row .source-row-count")?.textContent).toBe("1");
  await act(async () => void (rows[1] as HTMLButtonElement).click());
  expect(reading.get().selection).toBe("feed:b");
});

test("a section splitter moves by 8 pixels, 24 with Shift, within its limits", async () => {
  const { store, render } = draw(makeSnapshot());
  await render();
  const splitter = () => mounted.element.querySelector<HTMLElement>(".sidebar-splitter")!;
  await act(async () => void splitter().dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowDown", bubbles: true })));
  expect(store.get().ui.sidebarFeedHeight).toBe(136);
  await render();
  await act(
    async () => void splitter().dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowUp", shiftKey: true, bubbles: true })),
  );
  expect(store.get().ui.sidebarFeedHeight).toBe(112);
  await render();
  for (let press = 0; press < 5; press += 1) {
    await act(
      async () => void splitter().dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowUp", shiftKey: true, bubbles: true })),
    );
    await render();
  }
  expect(store.get().ui.sidebarFeedHeight).toBe(88);
  expect(splitter().getAttribute("aria-valuemin")).toBe("88");
});

test("a refresh's merge redraws the rows of the feeds it changed, not the whole list", async () => {
  const feeds = Array.from({ length: 200 }, (_, index) => makeFeed(`f${index}`, { status: "refreshing" }));
  // Each drawn row names its menu once through the texts, so the calls count the rows drawn.
  let rowsDrawn = 0;
  const counting = {
    ...texts,
    t: (text: string, values?: Record<string, string | number>) => {
      if (text === "Действия с источником {name}") rowsDrawn += 1;
      return texts.t(text, values);
    },
  };
  const { store, render } = draw(makeSnapshot({ feeds }), counting);
  await render();
  expect(rowsDrawn).toBe(200);
  rowsDrawn = 0;
  store.update((state) => ({
    ...state,
    feeds: state.feeds.map((feed) => (feed.id === "f7" ? { ...feed, status: "ok" as const } : feed)),
    articles: [makeArticle("f7:1", "f7"), ...state.articles],
  }));
  await render();
  expect(rowsDrawn).toBe(1);
  const row = [...mounted.element.querySelectorAll(".feed-row")][7]!;
  expect(row.querySelector(".source-glyph")?.classList.contains("status-ok")).toBe(true);
  expect(mounted.element.querySelector(".selection-row .source-row-count")?.textContent).toBe("1");
});

/** The window's view of the rows: each watched row is in sight or not as the test says. */
class SightObserver {
  static current: SightObserver | null = null;
  readonly watched = new Set<Element>();

  constructor(private readonly callback: IntersectionObserverCallback) {
    SightObserver.current = this;
  }

  observe(target: Element) {
    this.watched.add(target);
  }

  unobserve(target: Element) {
    this.watched.delete(target);
  }

  disconnect() {
    this.watched.clear();
  }

  tell(inSight: (target: Element) => boolean) {
    const entries = [...this.watched].map((target) => ({ target, isIntersecting: inSight(target) }) as IntersectionObserverEntry);
    this.callback(entries, this as unknown as IntersectionObserver);
  }
}

test("only the rows in sight are marked shown (the refreshing glyph blinks there alone), and every row without an observer", async () => {
  const feeds = Array.from({ length: 6 }, (_, index) => makeFeed(`f${index}`, { status: "refreshing" }));
  const shown = () =>
    [...mounted.element.querySelectorAll(".source-row-wrap")]
      .filter((wrap) => wrap.querySelector(".feed-row"))
      .map((wrap) => wrap.hasAttribute("data-shown"));
  const nameOf = (row: Element) => row.querySelector(".source-row-name")?.textContent ?? "";

  const plain = draw(makeSnapshot({ feeds }));
  await plain.render();
  expect(shown()).toEqual([true, true, true, true, true, true]);
  await act(async () => mounted.root.render(<></>));

  vi.stubGlobal("IntersectionObserver", SightObserver);
  try {
    const { store, render } = draw(makeSnapshot({ feeds }));
    await render();
    const observer = SightObserver.current!;
    expect(observer.watched.size).toBe(6);
    expect(shown()).toEqual([false, false, false, false, false, false]);
    const names = feeds.map((feed) => feed.name);
    await act(async () => observer.tell((row) => names.slice(0, 2).includes(nameOf(row))));
    expect(shown()).toEqual([true, true, false, false, false, false]);
    // Scrolled: the first row goes out of sight, the third comes in.
    await act(async () => observer.tell((row) => names.slice(1, 3).includes(nameOf(row))));
    expect(shown()).toEqual([false, true, true, false, false, false]);
    // An unsubscribed source's row goes, and is no longer watched.
    store.update((state) => ({
      ...state,
      feeds: state.feeds.map((feed) => (feed.id === "f5" ? { ...feed, subscribed: false } : feed)),
    }));
    await render();
    expect(observer.watched.size).toBe(5);
  } finally {
    vi.unstubAllGlobals();
  }
});
