// The story entries of a view's listed articles, made as far as the list draws them: the road
// through the positions kept with the listing gives what the full road gives.
import { applyStoryPlan, keptEntryList, planShown, storyEntryList } from "../stories/storyEntries";
import type { StoryPlan } from "../stories/storyPlan";
import { listViewArticles } from "./listView";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";
import { testStory } from "../stories/testStoryPlans";

const story = (ids: string[], leadId: string) => testStory(ids, leadId, "2026-03-10T12:00:00.000Z");

describe("entries made as far as the list draws them", () => {
  const hour = (value: number) => `2026-03-10T${String(value).padStart(2, "0")}:00:00.000Z`;
  const articles = [
    makeArticle("p1", "f", { publishedAt: hour(9) }),
    makeArticle("p2", "g", { publishedAt: hour(12) }),
    makeArticle("p3", "h", { publishedAt: hour(12) }),
    makeArticle("p4", "f", { publishedAt: hour(11) }),
    makeArticle("p5", "g", { publishedAt: hour(8) }),
    makeArticle("p6", "h", { publishedAt: hour(10) }),
    makeArticle("p7", "f", { publishedAt: hour(7) }),
  ];
  const library = makeSnapshot({ feeds: [makeFeed("f"), makeFeed("g"), makeFeed("h")], articles });
  const listed = listViewArticles(library, { selection: "all", search: "", dateFilter: { mode: "any" } }, new Date(2026, 2, 11));
  const single = (id: string): StoryPlan[number] => ({ kind: "article", id, articleIds: [id] });
  const cases: Array<[string, StoryPlan]> = [
    ["every article alone", articles.map((article) => single(article.id))],
    [
      "singles of one time in the plan's own order",
      [single("p3"), single("p2"), ...articles.slice(3).map((a) => single(a.id)), single("p1")],
    ],
    ["a story among singles", [single("p1"), story(["p4", "p5"], "p4"), single("p2"), single("p3"), single("p6"), single("p7")]],
    ["articles the plan does not cover", [single("p2"), story(["p6", "p7"], "p6")]],
  ];
  test.each(cases)("%s: the same entries as the full road, for every length asked", (_, plan) => {
    // A reversed copy is out of order and has no kept positions: it takes the full road.
    const full = applyStoryPlan(plan, [...listed].reverse());
    const list = storyEntryList(plan, listed);
    expect(list.length).toBe(full.length);
    for (const count of [0, 1, 3, full.length, full.length + 5]) expect(list.first(count)).toEqual(full.slice(0, count));
    expect(list.first(2)[1]).toBe(list.first(full.length)[1]);
  });

  // The plan shown is the job's plan with the rest of the library after it, alone.
  test.each([
    ["no plan stored yet", []],
    ["a stored plan of a story and a single", [story(["p4", "p5"], "p4"), single("p2")]],
    ["a stored plan of one time's singles", [single("p3"), single("p2")]],
  ] as Array<[string, StoryPlan]>)("the plan shown over %s: the same entries as the full road", (_, stored) => {
    const plan = planShown({ signature: "s", plan: stored }, "s", library.articles);
    const full = applyStoryPlan(plan, [...listed].reverse());
    expect(storyEntryList(plan, listed).first(full.length)).toEqual(full);
  });

  test("a library with two records of one id takes the full road", () => {
    const twice = makeSnapshot({
      feeds: library.feeds,
      articles: [...articles, makeArticle("p1", "g", { publishedAt: hour(6) })],
    });
    const shown = listViewArticles(twice, { selection: "all", search: "", dateFilter: { mode: "any" } }, new Date(2026, 2, 11));
    const plan = planShown({ signature: "s", plan: [story(["p4", "p5"], "p4")] }, "s", twice.articles);
    // A copy keeps no positions; with two records of one id the full road keeps the later one.
    const full = applyStoryPlan(plan, [...shown]);
    expect(storyEntryList(plan, shown).first(full.length)).toEqual(full);
  });

  test("a kept list is the same for the same plan and articles, and another for another plan", () => {
    const plan: StoryPlan = articles.map((article) => single(article.id));
    const kept = keptEntryList(plan, listed);
    expect(keptEntryList(plan, listed)).toBe(kept);
    expect(keptEntryList([...plan], listed)).not.toBe(kept);
    expect(
      keptEntryList(null, listed)
        .first(listed.length)
        .map((entry) => entry.id),
    ).toEqual(listed.map((article) => article.id));
  });
});
