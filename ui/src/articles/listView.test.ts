import { ListMemory, articleTimeLabel, dividerLabel, listRows, listViewArticles, viewKey } from "./listView";
import { rssText } from "./rssText";
import { setMark, toggleMark, toggleRead } from "./marking";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";

const at = (day: number, hour = 10) => new Date(2026, 4, day, hour).toISOString();
const now = new Date(2026, 4, 20, 15);
const kept = "2026-05-01T00:00:00.000Z";

const library = makeSnapshot({
  feeds: [makeFeed("a", { name: "Alpha" }), makeFeed("gone", { subscribed: false })],
  articles: [
    makeArticle("a-old", "a", { publishedAt: at(18), title: "Older news" }),
    makeArticle("a-new", "a", { publishedAt: at(20), title: "Fresh rocket" }),
    makeArticle("a-mid", "a", { publishedAt: at(19, 23), excerpt: "rocket launch" }),
    makeArticle("a-bad", "a", { publishedAt: "not a date" }),
    makeArticle("g-1", "gone", { publishedAt: at(20), readLaterAt: kept }),
  ],
});

describe("listViewArticles", () => {
  const ids = (selection: string, search = "", dateFilter = { mode: "any" } as const) =>
    listViewArticles(library, { selection, search, dateFilter }, now).map((article) => article.id);

  test("newest first, articles of unsubscribed feeds only in the library selections", () => {
    expect(ids("all")).toEqual(["a-new", "a-mid", "a-old", "a-bad"]);
    expect(ids("read-later")).toEqual(["g-1"]);
  });

  test("search and date filter narrow together", () => {
    expect(ids("all", "ROCKET")).toEqual(["a-new", "a-mid"]);
    expect(
      listViewArticles(library, { selection: "all", search: "rocket", dateFilter: { mode: "yesterday" } }, now).map((a) => a.id),
    ).toEqual(["a-mid"]);
    expect(ids("all", "alpha")).toHaveLength(4);
  });
});

test("rows: a divider before each new day with the count of all listed articles of that day", () => {
  const articles = [
    makeArticle("1", "a", { publishedAt: at(20, 12) }),
    makeArticle("2", "a", { publishedAt: at(20, 9) }),
    makeArticle("3", "a", { publishedAt: at(19, 9) }),
    makeArticle("4", "a", { publishedAt: at(19, 8) }),
  ];
  const rows = listRows(articles, 3, "all", now, "ru");
  expect(
    rows.map((row) => (row.kind === "divider" ? `${row.label}:${row.count}` : row.kind === "article" ? row.article.id : "")),
  ).toEqual(["СЕГОДНЯ:2", "1", "2", "ВЧЕРА:2", "3"]);
  expect(listRows(articles, 3, "favorites", now, "ru").every((row) => row.kind === "article")).toBe(true);
});

test.each([
  ["", "ru", "ДАТА НЕ УКАЗАНА"],
  ["2026-05-20", "en", "TODAY"],
  ["2026-05-19", "ru", "ВЧЕРА"],
  ["2026-05-04", "ru", "ПОНЕДЕЛЬНИК — 4 МАЯ 2026 Г."],
  ["2026-05-04", "en", "MONDAY — MAY 4, 2026"],
])("divider of %j in %s", (key, locale, label) => {
  expect(dividerLabel(key, now, locale as "ru" | "en")).toBe(label);
});

test("card times: clock today, day and month before, a note when the time does not parse", () => {
  expect(articleTimeLabel(new Date(2026, 4, 20, 7, 5).toISOString(), now, "ru")).toBe("07:05");
  expect(articleTimeLabel(at(3), now, "en")).toBe("May 03");
  expect(articleTimeLabel("garbage", now, "ru")).toBe("без даты");
});

test("view keys tell density and grouping apart", () => {
  const view = {
    selection: "all",
    search: "",
    dateFilter: { mode: "any" as const },
    density: "comfortable" as const,
    grouping: true,
  };
  expect(viewKey(view)).toBe('all\u001f\u001f{"mode":"any"}\u001fcomfortable\u001ftrue');
  expect(viewKey({ ...view, density: "compact" })).not.toBe(viewKey(view));
});

test("list memory keeps 80 views, the oldest stored forgotten first, and normalises entries", () => {
  const memory = new ListMemory();
  memory.store("all", { scrollTop: -4, visibleArticleCount: 120.7, expandedClusterIds: ["x", "x"], lastOpenedArticleId: "" });
  expect(memory.get("all")).toEqual({
    scrollTop: 0,
    visibleArticleCount: 120,
    expandedClusterIds: ["x"],
    lastOpenedArticleId: "",
  });
  for (let index = 0; index < 79; index += 1)
    memory.store(`v${index}`, { scrollTop: 1, visibleArticleCount: 50, expandedClusterIds: [], lastOpenedArticleId: "" });
  memory.store("all", { scrollTop: 300, visibleArticleCount: 100, expandedClusterIds: [], lastOpenedArticleId: "" });
  memory.store("one-more", { scrollTop: 1, visibleArticleCount: 50, expandedClusterIds: [], lastOpenedArticleId: "" });
  expect(memory.get("all")?.scrollTop).toBe(300);
  expect(memory.get("v0")).toBeUndefined();
  expect(memory.size).toBe(80);
});

test.each([
  [
    "content repeating the excerpt drops the lead",
    { excerpt: "The start…", content: "The start of it.\n\nSecond." },
    "",
    ["The start of it.", "Second."],
    false,
  ],
  ["content equal to the excerpt is a summary", { excerpt: "Only this", content: "Only this" }, "Only this", [], true],
  ["no content is a summary", { excerpt: "Teaser", content: "" }, "Teaser", [], true],
  [
    "other content keeps the lead",
    { excerpt: "Lead", content: "Body one\n\n\n\nBody two\nsame paragraph" },
    "Lead",
    ["Body one", "Body two\nsame paragraph"],
    false,
  ],
])("RSS text: %s", (_name, article, lead, paragraphs, summaryOnly) => {
  expect(rssText(article)).toEqual({ lead, paragraphs, summaryOnly });
});

describe("marks", () => {
  const state = makeSnapshot({ articles: [makeArticle("x", "a")] });

  test("a toggle sets the time, the next clears it, and undo puts back the previous value", () => {
    const first = toggleMark(state, "x", "favoriteAt", kept)!;
    expect(first.state.articles[0]?.favoriteAt).toBe(kept);
    expect(first.previous).toBeNull();
    const second = toggleMark(first.state, "x", "favoriteAt", "later")!;
    expect(second.state.articles[0]?.favoriteAt).toBeNull();
    expect(setMark(second.state, "x", "favoriteAt", second.previous).articles[0]?.favoriteAt).toBe(kept);
    expect(setMark(first.state, "x", "favoriteAt", kept)).toBe(first.state);
  });

  test("an unknown article changes nothing", () => {
    expect(toggleMark(state, "nope", "readLaterAt", kept)).toBeNull();
    expect(toggleRead(state, "nope")).toBe(state);
    expect(toggleRead(toggleRead(state, "x"), "x").articles[0]?.read).toBe(false);
  });
});
