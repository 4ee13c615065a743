import { applyStoryPlan, planShown } from "./storyEntries";
import type { StoryPlan } from "./storyPlan";
import { sourceCount, versionCount } from "./countForms";
import { makeArticle } from "../library/testRecords";
import { testStory } from "./testStoryPlans";

const at = (hour: number) => `2026-03-10T${String(hour).padStart(2, "0")}:00:00.000Z`;
const a = makeArticle("a", "f", { publishedAt: at(10) });
const b = makeArticle("b", "g", { publishedAt: at(9) });
const c = makeArticle("c", "h", { publishedAt: at(8) });
const d = makeArticle("d", "f", { publishedAt: at(11) });
const story = (ids: string[], leadId: string) => testStory(ids, leadId, at(10));

test("the plan in use: the stored one while current or not empty, uncovered articles appended alone", () => {
  const empty = { signature: "old", plan: [] };
  expect(planShown(empty, "new", [a, b])).toEqual([
    { kind: "article", id: "a", articleIds: ["a"] },
    { kind: "article", id: "b", articleIds: ["b"] },
  ]);
  expect(planShown(empty, "old", [a])).toEqual([{ kind: "article", id: "a", articleIds: ["a"] }]);
  const stored = { signature: "old", plan: [story(["a", "b"], "a")] };
  expect(planShown(stored, "new", [d, a, b])).toEqual([story(["a", "b"], "a"), { kind: "article", id: "d", articleIds: ["d"] }]);
});

test.each([
  ["all three visible", [a, b, c], "cluster", ["a", "b", "c"], "b"],
  ["two visible, the lead filtered out", [a, c], "cluster", ["a", "c"], "a"],
  ["one visible", [c], "article", ["c"], "c"],
])("a cluster of three with %s", (_, visible, kind, ids, lead) => {
  const [entry] = applyStoryPlan([story(["a", "b", "c"], "b")], visible);
  expect(entry!.kind).toBe(kind);
  if (entry!.kind === "cluster") {
    expect(entry!.members.map((member) => member.id)).toEqual(ids);
    expect(entry!.lead.id).toBe(lead);
    expect(entry!.newestPublishedAt).toBe(at(10));
  } else expect(entry!.article.id).toBe(ids[0]);
});

test("entries follow their dates, newest first, with undated ones last; entries without visible members go", () => {
  const undated = makeArticle("u", "f", { publishedAt: "вчера" });
  const plan: StoryPlan = [
    { kind: "article", id: "u", articleIds: ["u"] },
    story(["b", "c"], "b"),
    { kind: "article", id: "d", articleIds: ["d"] },
    { kind: "article", id: "gone", articleIds: ["gone"] },
  ];
  const entries = applyStoryPlan(plan, [d, c, b, undated]);
  expect(entries.map((entry) => entry.id)).toEqual(["d", "story:s", "u"]);
  expect(entries[1]).toMatchObject({ newestPublishedAt: at(9), confidence: 80 });
});

test.each([
  [1, "ru", "1 ИСТОЧНИК"],
  [1, "en", "1 SOURCE"],
  [2, "ru", "2 ИСТОЧНИКА"],
  [3, "ru", "3 ИСТОЧНИКА"],
  [3, "en", "3 SOURCES"],
  [5, "ru", "5 ИСТОЧНИКОВ"],
  [11, "ru", "11 ИСТОЧНИКОВ"],
  [12, "ru", "12 ИСТОЧНИКОВ"],
  [21, "ru", "21 ИСТОЧНИК"],
  [112, "ru", "112 ИСТОЧНИКОВ"],
  [104, "ru", "104 ИСТОЧНИКА"],
] as const)("%d sources in %s: %s", (count, locale, text) => {
  expect(sourceCount(count, locale)).toBe(text);
});

test("versions: a cluster of three shows 3 ВЕРСИИ and 3 VERSIONS; one is 1 ВЕРСИЮ, five 5 ВЕРСИЙ", () => {
  expect([versionCount(3, "ru"), versionCount(3, "en"), versionCount(1, "ru"), versionCount(5, "ru")]).toEqual([
    "3 ВЕРСИИ",
    "3 VERSIONS",
    "1 ВЕРСИЮ",
    "5 ВЕРСИЙ",
  ]);
});

describe("a newest-first list gives the entries any other order of it gives", () => {
  const same = (hour: number, id: string, feed = "f") => makeArticle(id, feed, { publishedAt: at(hour) });
  const single = (id: string): StoryPlan[number] => ({ kind: "article", id, articleIds: [id] });
  const newestFirst = (articles: ReturnType<typeof makeArticle>[]) =>
    [...articles].sort((x, y) => Date.parse(y.publishedAt) - Date.parse(x.publishedAt));
  const x1 = same(7, "x1");
  const x2 = same(7, "x2", "g");
  const x3 = same(7, "x3", "h");
  const cases: Array<[string, StoryPlan, ReturnType<typeof makeArticle>[]]> = [
    [
      "singles of one time in another order than the plan's",
      [single("x3"), single("a"), single("x1"), single("x2")],
      [a, x1, x2, x3],
    ],
    ["a story as new as two singles", [single("x1"), story(["x2", "x3"], "x2"), single("b"), single("x3x")], [b, x1, x2, x3]],
    ["a story as new as a single after it in the plan", [story(["x2", "x3"], "x2"), single("x1"), single("b")], [b, x1, x2, x3]],
    ["a story with one visible member", [story(["a", "zz"], "a"), single("b"), single("c")], [a, b, c]],
    ["articles the plan does not cover", [single("a"), single("c")], [d, a, b, c]],
    [
      "stories and singles interleaved",
      [story(["d", "c"], "d"), single("a"), story(["b", "x1"], "b"), single("x2")],
      [d, a, b, c, x1, x2],
    ],
    [
      "a story half an hour newer than the single after it",
      [single("a"), story(["m1", "m2"], "m1"), single("b"), single("c")],
      [
        a,
        b,
        c,
        makeArticle("m1", "g", { publishedAt: "2026-03-10T09:30:00.000Z" }),
        makeArticle("m2", "h", { publishedAt: at(9) }),
      ],
    ],
    ["an undated article", [single("u"), single("a"), single("b")], [makeArticle("u", "f", { publishedAt: "" }), a, b]],
  ];
  test.each(cases)("%s", (_, plan, articles) => {
    const ordered = applyStoryPlan(plan, newestFirst(articles));
    const reversed = applyStoryPlan(plan, newestFirst(articles).reverse());
    expect(ordered).toEqual(reversed);
    expect(ordered.length).toBeGreaterThan(0);
  });

  test("an article listed twice stands once, as on any road", () => {
    const plan: StoryPlan = [single("a"), single("b")];
    expect(applyStoryPlan(plan, [a, a, b]).map((entry) => entry.id)).toEqual(["a", "b"]);
  });
});
