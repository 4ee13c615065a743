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
