import { createRoot } from "react-dom/client";
import type { Root } from "react-dom/client";
import { act } from "react";
import { ArticleListPane } from "./ArticleListPane";
import { ReadingController } from "./readingController";
import { LibraryStore } from "../library/libraryStore";
import { FetchTokens } from "../refresh/fetchTokens";
import { Refresher } from "../refresh/refreshAll";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";
import type { Snapshot } from "../library/records";
import { translate, pick } from "../texts/translate";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let mount: HTMLDivElement;

function controller(library: Snapshot) {
  const store = new LibraryStore(library);
  const tokens = new FetchTokens();
  const fetchFeed = async () => {
    throw "нет";
  };
  const toasts = { showToast: () => undefined, showUndoToast: () => undefined };
  const reading = new ReadingController({
    store,
    fetchFeed,
    toasts,
    confirmations: { askConfirmation: async () => false },
    tokens,
    refresher: new Refresher({ library: store, fetchFeed, tokens, showToast: () => undefined, locale: () => "ru" }),
    ensureArticleBody: async () => null,
    isBodyLoaded: () => true,
    openUrl: async () => undefined,
  });
  return { reading, store };
}

async function draw(library: Snapshot, reading: ReadingController) {
  const texts = {
    t: (text: string, values?: Record<string, string | number>) => translate("ru", text, values),
    pair: (ru: string, en: string) => pick("ru", ru, en),
    locale: "ru" as const,
  };
  await act(async () =>
    root.render(<ArticleListPane texts={texts} library={library} reading={reading} state={reading.get()} hidden={false} />),
  );
}

beforeEach(() => {
  mount = document.createElement("div");
  document.body.append(mount);
  root = createRoot(mount);
});

afterEach(() => {
  act(() => root.unmount());
  mount.remove();
});

test("the first-run panel without sources; nothing found with the buttons of the filters set", async () => {
  const empty = makeSnapshot();
  const first = controller(empty);
  await draw(empty, first.reading);
  expect(mount.querySelector(".first-run")?.textContent).toContain("ЛЕНТА ПУСТА");
  const library = makeSnapshot({ feeds: [makeFeed("a")], articles: [makeArticle("a1", "a")] });
  const { reading } = controller(library);
  reading.setSearch("нет такого");
  await draw(library, reading);
  const found = mount.querySelector(".nothing-found")!;
  expect(found.textContent).toContain("НИЧЕГО НЕ НАЙДЕНО");
  expect([...found.querySelectorAll("button")].map((button) => button.textContent)).toEqual(["СБРОСИТЬ ПОИСК"]);
  expect(mount.querySelector(".filter-strip")?.textContent).toContain("ПОИСК: нет такого ×");
});
