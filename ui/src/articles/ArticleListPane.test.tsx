import { act } from "react";
import { mountEachTest } from "../testing/mountTestKit";
import { ArticleListPane } from "./ArticleListPane";
import type { ReadingController } from "./readingController";
import { makeReadingController } from "./testReadingController";
import { LibraryStore } from "../library/libraryStore";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";
import type { Snapshot } from "../library/records";
import { textsFor } from "../texts/testTexts";
import type { StoryPlan } from "../stories/storyPlan";
import { testStory } from "../stories/testStoryPlans";
import { SystemClock } from "../clock/clock";

const systemClock = new SystemClock();

function controller(library: Snapshot, { paging = false } = {}) {
  const { reading, store } = makeReadingController(new LibraryStore(library), { withOlderPages: paging });
  return { reading, store };
}

async function draw(
  library: Snapshot,
  reading: ReadingController,
  { hidden = false, storyPlan = null as StoryPlan | null, storiesPending = false } = {},
) {
  const texts = textsFor("ru");
  await act(async () =>
    mounted.root.render(
      <ArticleListPane
        clock={systemClock}
        texts={texts}
        library={library}
        reading={reading}
        state={reading.get()}
        hidden={hidden}
        storyPlan={storyPlan}
        storiesPending={storiesPending}
      />,
    ),
  );
}

// The page's document has no layout: the list's end marker meets the list only when a test says so.
class ListEndObserver {
  static live: ListEndObserver[] = [];
  readonly targets: Element[] = [];
  constructor(
    private readonly callback: IntersectionObserverCallback,
    readonly options: IntersectionObserverInit,
  ) {
    ListEndObserver.live.push(this);
  }
  observe(target: Element) {
    this.targets.push(target);
  }
  unobserve() {}
  disconnect() {
    ListEndObserver.live = ListEndObserver.live.filter((observer) => observer !== this);
  }
  takeRecords() {
    return [];
  }
  /** The marker comes within (or leaves) the list's end area. */
  report(isIntersecting: boolean) {
    const records = this.targets.map((target) => ({ target, isIntersecting }) as IntersectionObserverEntry);
    this.callback(records, this as unknown as IntersectionObserver);
  }
}

const reportEnd = async (isIntersecting: boolean) => {
  const observer = ListEndObserver.live.at(-1);
  expect(observer).toBeDefined();
  await act(async () => observer!.report(isIntersecting));
};

beforeEach(() => {
  ListEndObserver.live = [];
  vi.stubGlobal("IntersectionObserver", ListEndObserver);
});

afterEach(() => {
  vi.unstubAllGlobals();
});

const mounted = mountEachTest();

test("the first-run panel without sources; nothing found with the buttons of the filters set", async () => {
  const empty = makeSnapshot();
  const first = controller(empty);
  await draw(empty, first.reading);
  expect(mounted.element.querySelector(".first-run")?.textContent).toContain("ЛЕНТА ПУСТА");
  const library = makeSnapshot({ feeds: [makeFeed("a")], articles: [makeArticle("a1", "a")] });
  const { reading } = controller(library);
  reading.setSearch("нет такого");
  await draw(library, reading);
  const found = mounted.element.querySelector(".nothing-found")!;
  expect(found.textContent).toContain("НИЧЕГО НЕ НАЙДЕНО");
  expect([...found.querySelectorAll("button")].map((button) => button.textContent)).toEqual(["СБРОСИТЬ ПОИСК"]);
  expect(mounted.element.querySelector(".filter-strip")?.textContent).toContain("ПОИСК: нет такого ×");
});

describe("the end of the list", () => {
  const many = (count: number) =>
    makeSnapshot({
      feeds: [makeFeed("a", { historyExhausted: true })],
      articles: Array.from({ length: count }, (_, index) =>
        makeArticle(`a${index}`, "a", { publishedAt: new Date(Date.UTC(2024, 0, 1) - index * 60_000).toISOString() }),
      ),
    });

  test.each([
    ["a shown list whose end is out of reach", false],
    ["a hidden list (the narrow layout while reading)", true],
  ])("%s never grows by itself", async (_, hidden) => {
    const library = many(500);
    const { reading } = controller(library);
    await draw(library, reading, { hidden });
    await draw(library, reading, { hidden });
    expect(reading.get().visibleCount).toBe(50);
  });

  test("the marker after the last row is watched against the list, 320 pixels below its edge", async () => {
    const library = many(120);
    const { reading } = controller(library);
    await draw(library, reading);
    const observer = ListEndObserver.live.at(-1)!;
    expect(observer.options.root).toBe(mounted.element.querySelector(".article-list"));
    expect(observer.options.rootMargin).toBe("0px 0px 320px 0px");
    expect(observer.targets).toEqual([mounted.element.querySelector(".article-list > .list-end-marker")]);
  });

  test("reaching the end shows 50 more, once for each state of the list, and again after the marker left", async () => {
    const library = many(500);
    const { reading } = controller(library);
    await draw(library, reading);
    await reportEnd(true);
    await draw(library, reading);
    expect(reading.get().visibleCount).toBe(100);

    const loadMore = vi.spyOn(reading, "loadMore").mockImplementation(() => undefined);
    await reportEnd(true);
    await reportEnd(true);
    expect(loadMore).toHaveBeenCalledTimes(1);
    await reportEnd(false);
    await reportEnd(true);
    expect(loadMore).toHaveBeenCalledTimes(2);
  });

  test("with stories grouped, the end of the archive shows once every item is shown", async () => {
    const library = makeSnapshot({
      feeds: [makeFeed("a", { historyExhausted: true }), makeFeed("b", { historyExhausted: true })],
      articles: [
        makeArticle("a1", "a", { publishedAt: "2024-01-03T00:00:00.000Z" }),
        makeArticle("b1", "b", { publishedAt: "2024-01-03T00:05:00.000Z" }),
        makeArticle("a2", "a", { publishedAt: "2024-01-01T00:00:00.000Z" }),
      ],
    });
    const grouped = { ...library, ui: { ...library.ui, groupSimilar: true } };
    const { reading } = controller(grouped, { paging: true });
    const storyPlan: StoryPlan = [
      testStory(["b1", "a1"], "b1", "2024-01-03T00:05:00.000Z"),
      { kind: "article", id: "a2", articleIds: ["a2"] },
    ];
    await draw(grouped, reading, { storyPlan });
    expect(mounted.element.querySelector(".list-status")?.textContent).toBe("КОНЕЦ ДОСТУПНОГО RSS-АРХИВА");
  });

  // The page's document has no layout, so the virtualiser draws no rows here either way: what the
  // wait shows is that the list's end is neither watched nor told until the plan comes.
  test("while the first story plan is on its way, the end is neither reached nor told; both come with the plan", async () => {
    const library = many(3);
    const grouped = { ...library, ui: { ...library.ui, groupSimilar: true } };
    const { reading } = controller(grouped, { paging: true });
    const single = (id: string) => ({ kind: "article", id, articleIds: [id] }) as const;
    await draw(grouped, reading, { storiesPending: true });
    expect(mounted.element.querySelector(".list-count")?.textContent).toBe("3 публ.");
    expect(mounted.element.querySelector(".list-status")?.textContent).toBe("");
    expect(ListEndObserver.live).toHaveLength(0);
    await draw(grouped, reading, { storyPlan: [testStory(["a0", "a1"], "a0", "2024-01-01T00:00:00.000Z"), single("a2")] });
    expect(mounted.element.querySelector(".list-status")?.textContent).toBe("КОНЕЦ ДОСТУПНОГО RSS-АРХИВА");
    expect(ListEndObserver.live).toHaveLength(1);
  });
});
