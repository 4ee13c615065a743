import { ListedArticles, dayIndex, listViewArticles } from "./listView";
import { dateKeyOf, localDateKey } from "../search/dateKey";
import { selectionCounts } from "./selection";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";

// The day index takes a day's key again while the times stay inside that local day (and the
// sources pane counts today's articles by today's span); these zones
// move their clocks at or around midnight (São Paulo went forward at 00:00 in 2018, Havana goes
// back at 01:00, Lord Howe by half an hour), where a wrong span would put an article on the
// wrong day.
const ZONES = ["Europe/Moscow", "America/Sao_Paulo", "America/Havana", "Australia/Lord_Howe"] as const;
const previousZone = process.env.TZ;
afterAll(() => {
  process.env.TZ = previousZone;
});

describe.each(ZONES)("day keys in %s", (zone) => {
  beforeAll(() => {
    process.env.TZ = zone;
  });

  test.each([
    ["São Paulo's clock change of 4 November 2018", Date.UTC(2018, 10, 2, 12)],
    ["Havana's of 4 November 2018", Date.UTC(2018, 10, 3, 12)],
    ["Lord Howe's of 7 April 2019", Date.UTC(2019, 3, 5, 12)],
    ["an ordinary week", Date.UTC(2026, 4, 10, 12)],
  ])("every 10 minutes, newest first, across %s: the same keys as one by one", (_, start) => {
    const times = Array.from({ length: 4 * 24 * 6 }, (_, index) =>
      new Date(start + (4 * 24 * 6 - index) * 600_000).toISOString(),
    );
    const articles = [...times, "not a time", times[0]!].map((publishedAt, index) =>
      makeArticle(`a${index}`, "f", { publishedAt }),
    );
    const index = dayIndex(articles);
    const expected = articles.map((article) => localDateKey(article.publishedAt));
    expect(index.keys).toEqual(expected);
    const counts = new Map<string, number>();
    for (const key of expected) counts.set(key, (counts.get(key) ?? 0) + 1);
    expect(index.perDay).toEqual(counts);
    // The sources pane's count of today, told by today's span, agrees on each of those days.
    const library = makeSnapshot({ feeds: [makeFeed("f")], articles });
    for (let hours = 0; hours < 4 * 24; hours += 5) {
      const now = new Date(start + hours * 3_600_000);
      const today = expected.filter((key) => key === dateKeyOf(now)).length;
      expect(selectionCounts(library, now).today, now.toISOString()).toBe(today);
    }
  });
});

test("the listed articles are made once per library, filters and day, for each of the last two views", () => {
  const library = makeSnapshot({
    feeds: [makeFeed("f")],
    articles: [
      makeArticle("old", "f", { publishedAt: "2026-05-01T10:00:00Z" }),
      makeArticle("new", "f", { publishedAt: "2026-05-02T10:00:00Z" }),
    ],
  });
  const views = new ListedArticles();
  const any = { mode: "any" } as const;
  const now = new Date(2026, 4, 3, 12);
  const all = views.get(library, { selection: "all", search: "", dateFilter: any }, now);
  expect(all.map((article) => article.id)).toEqual(["new", "old"]);
  expect(all).toEqual(listViewArticles(library, { selection: "all", search: "", dateFilter: any }, now));
  const feed = views.get(library, { selection: "feed:f", search: "", dateFilter: any }, now);
  expect(views.get(library, { selection: "all", search: "", dateFilter: any }, now)).toBe(all);
  expect(views.get(library, { selection: "feed:f", search: "", dateFilter: any }, now)).toBe(feed);
  expect(views.get(library, { selection: "all", search: "", dateFilter: any }, new Date(2026, 4, 4, 12))).not.toBe(all);
  expect(views.get(library, { selection: "all", search: "zzz", dateFilter: any }, now)).toEqual([]);
  const changed = { ...library, articles: [library.articles[0]!] };
  expect(views.get(changed, { selection: "all", search: "", dateFilter: any }, now).map((article) => article.id)).toEqual([
    "old",
  ]);
});
