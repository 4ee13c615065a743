import { act } from "react";
import { mountEachTest } from "../testing/mountTestKit";
import { ArticleListPane } from "./ArticleListPane";
import { makeReadingController } from "./testReadingController";
import { LibraryStore } from "../library/libraryStore";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";
import type { Locale } from "../library/records";
import type { StoryPlan } from "../stories/storyPlan";
import { textsFor } from "../texts/testTexts";
import { SystemClock } from "../clock/clock";

const systemClock = new SystemClock();

const now = new Date();
const minutesAgo = (minutes: number) => new Date(now.getTime() - minutes * 60_000).toISOString();
const library = makeSnapshot({
  feeds: [makeFeed("ru", { name: "Лента" }), makeFeed("en", { name: "Wire" }), makeFeed("x", { name: "Other" })],
  articles: [
    makeArticle("r", "ru", { title: "GTA 6 перенесли на 2026 год", excerpt: "Подробности", publishedAt: minutesAgo(5) }),
    makeArticle("e", "en", { title: "GTA 6 delayed to 2026", publishedAt: minutesAgo(10) }),
    makeArticle("o", "x", { title: "Something else", publishedAt: minutesAgo(20) }),
  ],
});
const plan: StoryPlan = [
  { kind: "cluster", id: "story:s", leadId: "r", articleIds: ["r", "e"], confidence: 77, newestPublishedAt: minutesAgo(5) },
  { kind: "article", id: "o", articleIds: ["o"] },
];

function setup(locale: Locale = "ru") {
  const store = new LibraryStore({ ...library, ui: { ...library.ui, locale } });
  const { reading } = makeReadingController(store, { locale: () => locale });
  const texts = textsFor(locale);
  const draw = () =>
    act(async () =>
      mounted.root.render(
        <ArticleListPane
          clock={systemClock}
          texts={texts}
          library={store.get()}
          reading={reading}
          state={reading.get()}
          hidden={false}
          storyPlan={plan}
        />,
      ),
    );
  return { store, reading, draw };
}

const readIds = (store: LibraryStore) =>
  store
    .get()
    .articles.filter((article) => article.read)
    .map((article) => article.id);

beforeEach(() => {
  // jsdom lays nothing out: the list gets a window to draw its rows into.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.classList.contains("article-list") ? 600 : 0;
  });
});

afterEach(() => {
  vi.restoreAllMocks();
});

const mounted = mountEachTest();

test("a story of two feeds is one row; opening it marks both read", async () => {
  const { store, draw } = setup();
  await draw();
  const card = mounted.element.querySelector<HTMLButtonElement>(".story-cluster-card")!;
  expect(card.querySelector(".story-cluster-meta")!.textContent).toContain("2 ИСТОЧНИКА · СЮЖЕТ");
  expect(card.querySelector(".article-title")!.textContent).toBe("GTA 6 перенесли на 2026 год");
  expect(card.querySelectorAll(".story-source-glyph")).toHaveLength(2);
  expect(card.classList.contains("is-unread")).toBe(true);
  expect(mounted.element.querySelector(".story-cluster-toggle")!.textContent).toBe("СОВПАДЕНИЕ 77%ПОКАЗАТЬ 2 ВЕРСИИ ▼");
  expect(mounted.element.querySelectorAll(".article-card-wrap")).toHaveLength(1);
  await act(async () => card.click());
  expect(readIds(store).sort()).toEqual(["e", "r"]);
  await draw();
  expect(mounted.element.querySelector(".story-cluster-card")!.classList.contains("selected")).toBe(true);
  expect(mounted.element.querySelector(".story-cluster-card")!.classList.contains("is-read")).toBe(true);
});

test("the toggle lists each member; opening one of them marks only that article read", async () => {
  const { store, reading, draw } = setup("en");
  await draw();
  const toggle = () => mounted.element.querySelector<HTMLButtonElement>(".story-cluster-toggle")!;
  expect(toggle().getAttribute("aria-expanded")).toBe("false");
  expect(toggle().textContent).toBe("MATCH 77%SHOW 2 VERSIONS ▼");
  await act(async () => toggle().click());
  await draw();
  expect(toggle().getAttribute("aria-expanded")).toBe("true");
  expect(toggle().textContent).toContain("COLLAPSE ▲");
  const rows = [...mounted.element.querySelectorAll<HTMLButtonElement>(".story-source-row")];
  expect(rows.map((row) => row.querySelector(".story-source-copy b")!.textContent)).toEqual(["Лента", "Wire"]);
  await act(async () => rows[1]!.click());
  expect(readIds(store)).toEqual(["e"]);
  expect(reading.get().selectedArticleId).toBe("e");
  await act(async () => toggle().click());
  expect(reading.get().expandedClusterIds).toEqual([]);
});
