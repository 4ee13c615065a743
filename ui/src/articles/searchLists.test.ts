import { ListedArticles, listViewArticles } from "./listView";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";
import { defaultUiSettings } from "../library/uiSettings";
import { matchesQuery, normalizedQuery, prepareSearchTexts } from "../search/searchMatch";
import { SystemClock } from "../clock/clock";

// A miss inside the article's own text is looked for again only where the text meets the feed's
// name; every case here is the plain reading of "title excerpt content feedname" containing q.
describe("a text that reaches past the article into its feed's name", () => {
  const article = makeArticle("a", "f", { title: "Квантовый", excerpt: "", content: "компьютер" });
  test.each([
    ["the end of the content, the space and the start of the name", "тер habr", "Habr", true],
    ["the last letter alone and the whole name", "р habr", "Habr", true],
    ["the whole content, the space and the name's first letter", "компьютер h", "Habr", true],
    ["the whole article and the whole name", "квантовый  компьютер habr", "Habr", true],
    ["the space and the name", " habr", "Habr", true],
    ["the name alone, upper case folded", "HABR", "Habr", true],
    ["two spaces where the joint has one", "тер  habr", "Habr", false],
    ["more of the content than it has, then the name", "мпьютерр habr", "Habr", false],
    ["a name that is missing adds nothing", "тер habr", undefined, false],
    ["Cyrillic on both sides of the joint, folded", "ТЕР ХАБ", "Хабр", true],
  ])("%s", (_name, text, feedName, expected) => {
    const query = normalizedQuery(text, "ru");
    expect(matchesQuery(article, feedName === undefined ? undefined : { name: feedName }, query, "ru")).toBe(expected);
  });

  test("empty title, excerpt and content still join with their spaces", () => {
    const empty = makeArticle("e", "f", { title: "", excerpt: "", content: "" });
    expect(matchesQuery(empty, { name: "Ёж" }, normalizedQuery("  ё", "ru"), "ru")).toBe(true);
    expect(matchesQuery(empty, { name: "Ёж" }, "   ёж", "ru")).toBe(true);
    expect(matchesQuery(empty, { name: "Ёж" }, "    ёж", "ru")).toBe(false);
  });
});

describe("a search's list, picked from the view without text", () => {
  const feeds = [makeFeed("f", { name: "Хабр" }), makeFeed("g", { name: "Lenta", subscribed: false })];
  const at = (day: number, hour = 10) => `2026-05-${String(day).padStart(2, "0")}T${String(hour).padStart(2, "0")}:00:00Z`;
  const library = makeSnapshot({
    feeds,
    ui: defaultUiSettings("ru"),
    articles: [
      makeArticle("1", "f", { title: "ЁЛКА на площади", publishedAt: at(2) }),
      makeArticle("2", "f", { title: "Ёлка убрана", publishedAt: at(4) }),
      makeArticle("3", "f", { excerpt: "елка без точек", publishedAt: at(3) }),
      // The same time as the first: ties keep the library's order.
      makeArticle("4", "f", { content: "Новогодняя ЁЛКА", publishedAt: at(2) }),
      makeArticle("5", "g", { title: "ёлка в ленте без подписки", publishedAt: at(5) }),
      makeArticle("6", "f", { title: "Mixed Case QUAY", publishedAt: at(1) }),
      makeArticle("7", "f", { title: "tide", publishedAt: at(1, 12) }),
    ],
  });
  const now = new Date(2026, 4, 6, 12);
  const any = { mode: "any" } as const;
  const searches = ["ёлка", "ЁЛКА", "елка", "quay", "mixed case", "хабр", "р хаб", "нет такого", "  ёлка  ", "t"];

  test.each(searches)("%j lists what filtering and sorting the library would", (search) => {
    const views = new ListedArticles();
    const ids = (articles: readonly { id: string }[]) => articles.map((article) => article.id);
    for (const selection of ["all", "feed:f", "favorites"] as const) {
      const expected = ids(listViewArticles(library, { selection, search, dateFilter: any }, now));
      // The view without text is listed first, as the list shows it before a letter is typed.
      views.get(library, { selection, search: "", dateFilter: any }, now);
      expect(ids(views.get(library, { selection, search, dateFilter: any }, now))).toEqual(expected);
      expect(new ListedArticles().any(library, { selection, search, dateFilter: any }, now)).toBe(expected.length > 0);
    }
  });

  test("ё and е stay different letters, and case folds in both alphabets", () => {
    const views = new ListedArticles();
    const ids = (search: string) =>
      views.get(library, { selection: "all", search, dateFilter: any }, now).map((article) => article.id);
    expect(ids("ёлка")).toEqual(["2", "1", "4"]);
    expect(ids("елка")).toEqual(["3"]);
    expect(ids("QUAY")).toEqual(["6"]);
  });

  test("a time that does not parse keeps the list the library's own sorting gives", () => {
    const odd = {
      ...library,
      articles: [...library.articles, makeArticle("8", "f", { title: "ёлка без даты", publishedAt: "вчера" })],
    };
    const views = new ListedArticles();
    views.get(odd, { selection: "all", search: "", dateFilter: any }, now);
    expect(views.get(odd, { selection: "all", search: "ёлка", dateFilter: any }, now)).toEqual(
      listViewArticles(odd, { selection: "all", search: "ёлка", dateFilter: any }, now),
    );
  });

  test("texts made ready ahead find the same, and a changed article is searched by its new text", () => {
    const pending: (() => void)[] = [];
    const stop = prepareSearchTexts(library, new SystemClock(), (run) => {
      pending.push(run);
      return () => undefined;
    });
    while (pending.length > 0) pending.shift()!();
    stop();
    const views = new ListedArticles();
    const ids = (source: typeof library, search: string) =>
      views.get(source, { selection: "all", search, dateFilter: any }, now).map((article) => article.id);
    expect(ids(library, "ёлка")).toEqual(["2", "1", "4"]);
    const renamed = {
      ...library,
      articles: library.articles.map((article) => (article.id === "2" ? { ...article, title: "Сосна" } : article)),
    };
    expect(ids(renamed, "ёлка")).toEqual(["1", "4"]);
    expect(ids(renamed, "сосна")).toEqual(["2"]);
  });

  test("stopping the preparation before its next slice runs none", () => {
    let scheduled: (() => void) | null = null;
    let cancelled = false;
    const stop = prepareSearchTexts(library, new SystemClock(), (run) => {
      scheduled = run;
      return () => void (cancelled = true);
    });
    stop();
    expect(cancelled).toBe(true);
    expect(scheduled).not.toBeNull();
  });
});
