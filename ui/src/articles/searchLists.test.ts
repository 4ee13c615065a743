import { ListedArticles, listViewArticles } from "./listView";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";
import { defaultUiSettings } from "../library/uiSettings";
import { listMatcher, matchesQuery, normalizedQuery, prepareSearchTexts, queryMatcher, searchTexts } from "../search/searchMatch";
import { SystemClock } from "../clock/clock";
import { FakeClock } from "../clock/fakeClock";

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

  test("a listing is kept over a change of the library's settings alone, and made anew when what it reads changes", () => {
    const views = new ListedArticles();
    const filters = { selection: "all", search: "", dateFilter: any } as const;
    const listed = views.get(library, filters, now);
    const backedUp = { ...library, theme: "dark" as const, backup: { ...library.backup, lastBackupAt: now.toISOString() } };
    expect(views.get(backedUp, filters, now)).toBe(listed);
    expect(views.get({ ...library, articles: [...library.articles] }, filters, now)).not.toBe(listed);
    expect(views.get({ ...library, feeds: [...library.feeds] }, filters, now)).not.toBe(listed);
    expect(views.get({ ...library, ui: { ...library.ui, locale: "en" } }, filters, now)).not.toBe(listed);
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

describe("the test made once per query", () => {
  // Every way a query can sit in "text name": inside the text, inside the name, or across the
  // space between them at any of its own spaces; and the near misses of each.
  const texts = ["", "маяк", "старый маяк", "маяк ", " маяк", "ма як", "мая"];
  const names = [undefined, "", "Маяк", "як Лента", " лента", "Ёж"];
  const queries = [
    "маяк",
    "як",
    "к я",
    "маяк як",
    "маяк  як",
    " ",
    "  ",
    "к ",
    " м",
    "маяк ёж",
    "к л",
    "як лента",
    "ма як лента",
    "ёж",
    "x",
  ];
  test("answers what looking in the article's text joined to its feed's name answers", () => {
    for (const query of queries) {
      const matches = queryMatcher(query, "ru");
      for (const text of texts) {
        for (const name of names) {
          const feed = name === undefined ? undefined : { name };
          const joined = `${text} ${name === undefined ? "" : name.toLocaleLowerCase("ru-RU")}`;
          expect([query, text, name, matches(text, feed)]).toEqual([query, text, name, joined.includes(query)]);
        }
      }
    }
  });

  test("the texts of a library's list are its articles' lower-cased texts, in its order", () => {
    const articles = [
      makeArticle("1", "f", { title: "ЁЛКА", excerpt: "Да", content: "" }),
      makeArticle("2", "f", { title: "", excerpt: "", content: "Mixed CASE" }),
    ];
    expect(searchTexts(articles, "ru")).toEqual(["ёлка да ", "  mixed case"]);
    expect(searchTexts([...articles].reverse(), "ru")).toEqual(["  mixed case", "ёлка да "]);
  });
});

describe("each letter typed searches what the letters before it found", () => {
  const words = ["маяк", "мая", "май", "мост", "маяковский", "як"];
  const library = makeSnapshot({
    feeds: [makeFeed("f", { name: "Маяк FM" }), makeFeed("g", { name: "Лента" })],
    ui: defaultUiSettings("ru"),
    articles: Array.from({ length: 60 }, (_, index) =>
      makeArticle(`a${index}`, index % 3 === 0 ? "f" : "g", {
        title: `${words[index % words.length]} ${index % 4 === 0 ? "ДА" : "нет"}`,
        excerpt: index % 5 === 0 ? words[(index + 2) % words.length]! : "",
        publishedAt: `2026-05-${String(1 + (index % 9)).padStart(2, "0")}T${String(index % 24).padStart(2, "0")}:00:00Z`,
      }),
    ),
  });
  const now = new Date(2026, 4, 12, 12);
  const any = { mode: "any" } as const;
  const ids = (articles: readonly { id: string }[]) => articles.map((article) => article.id);

  test.each([
    ["a word typed letter by letter", ["м", "ма", "мая", "маяк", "маяко"]],
    ["a word changed midway and letters taken back", ["м", "ма", "мая", "май", "ма", "мо", "мост"]],
    ["a longer text that holds an earlier one elsewhere than at its start", ["як", "маяк", "маяк f", "к f", "маяк fm"]],
    ["a search that finds nothing, then more letters", ["маякх", "маякхх", "маяк"]],
  ])("%s: the lists listing the library anew gives", (_name, typed) => {
    const views = new ListedArticles();
    views.get(library, { selection: "all", search: "", dateFilter: any }, now);
    for (const search of typed) {
      const expected = ids(listViewArticles(library, { selection: "all", search, dateFilter: any }, now));
      expect(new ListedArticles().any(library, { selection: "all", search, dateFilter: any }, now)).toBe(expected.length > 0);
      expect(views.any(library, { selection: "all", search: `${search}ё`, dateFilter: any }, now)).toBe(
        listViewArticles(library, { selection: "all", search: `${search}ё`, dateFilter: any }, now).length > 0,
      );
      expect([search, ids(views.get(library, { selection: "all", search, dateFilter: any }, now))]).toEqual([search, expected]);
    }
  });
});

describe("a query answered from the words made ready ahead", () => {
  const feeds = [makeFeed("f", { name: "Маяк FM" }), makeFeed("g", { name: "Café-Ёж 24" })];
  const articles = [
    makeArticle("1", "f", { title: "Маяковский и МАЯК", excerpt: "", content: "<p>9 мая</p>" }),
    makeArticle("2", "g", { title: "Café crème", excerpt: "e\u0301clair 2026", content: "" }),
    makeArticle("3", "g", { title: "", excerpt: "set-up, co-op", content: "<b>ЁЛКА</b>" }),
    makeArticle("4", "f", { title: "𝒳 math", excerpt: "x", content: "" }),
    // Enough distinct words for the table of words to grow a few times.
    makeArticle("5", "g", { title: "", excerpt: "", content: Array.from({ length: 5000 }, (_, index) => `w${index}`).join(" ") }),
  ];
  const library = makeSnapshot({ feeds, articles, ui: defaultUiSettings("ru") });
  const queries = [
    "маяк",
    "мая",
    "9",
    "2026",
    "caf",
    "café",
    "e\u0301",
    "\u0301",
    "crème",
    "ёлка",
    "b",
    "p",
    "fm",
    "24",
    "ёж",
    "𝒳",
    "math",
    "set-up",
    "-",
    "up,",
    "<p>",
    "маяк fm",
    "к f",
    "é-ё",
    "нет",
  ];

  test("finds what looking in each article's text joined to its feed's name finds, before and after the words are ready", () => {
    const expected = (query: string) =>
      articles.map((article) => {
        const name = feeds.find((feed) => feed.id === article.feedId)!.name;
        return `${article.title} ${article.excerpt} ${article.content} ${name}`.toLocaleLowerCase("ru-RU").includes(query);
      });
    const answers = (query: string) => {
      const matches = listMatcher(library.articles, feeds, query, "ru");
      return articles.map((_article, position) => matches(position));
    };
    const before = queries.map((query) => [query, answers(normalizedQuery(query, "ru"))]);
    const pending: (() => void)[] = [];
    prepareSearchTexts(library, new SystemClock(), (run) => {
      pending.push(run);
      return () => undefined;
    });
    while (pending.length > 0) pending.shift()!();
    // Typed letter by letter and at random, so that a word list narrowed by the query before is used.
    for (const query of [..."маяк"].map((_, end) => "маяк".slice(0, end + 1)).concat(queries)) {
      const normal = normalizedQuery(query, "ru");
      expect([query, answers(normal)]).toEqual([query, expected(normal)]);
    }
    expect(before).toEqual(queries.map((query) => [query, expected(normalizedQuery(query, "ru"))]));
  });
});

describe("a query answered from the list's postings", () => {
  // Every 20th article names the lighthouse, every article the bridge: a query few articles hold
  // is answered from the words' positions, one most hold from each article's words.
  const feeds = [makeFeed("f", { name: "Маяк FM" }), makeFeed("g", { name: "Лента" })];
  const articles = Array.from({ length: 300 }, (_, index) =>
    makeArticle(`a${index}`, index % 7 === 0 ? "f" : "g", {
      title: `${index % 20 === 3 ? "МАЯК" : "мост"} ${index}`,
      excerpt: index % 50 === 9 ? "старый маяковский" : "набережная",
      content: `<p>мост ${index % 11}</p>`,
    }),
  );
  const library = makeSnapshot({ feeds, articles, ui: defaultUiSettings("ru") });
  const queries = ["маяк", "мая", "маяковский", "мост", "о", "3", "17", "fm", "лента", "набережная", "нет", "p"];

  /** Made ready as the page does it, a slice of 64 articles at a time; AFTER runs after each slice. */
  const prepared = (source: typeof library, after: () => void = () => undefined) => {
    const clock = new FakeClock();
    const pending: (() => void)[] = [];
    prepareSearchTexts(source, { now: () => clock.now(), elapsed: () => (clock.advance(20), clock.elapsed()) }, (run) => {
      pending.push(run);
      return () => undefined;
    });
    let slices = 0;
    while (pending.length > 0) {
      pending.shift()!();
      slices += 1;
      after();
    }
    return slices;
  };
  const expected = (source: typeof library, query: string) =>
    source.articles.flatMap((article) => {
      const name = source.feeds.find((feed) => feed.id === article.feedId)?.name ?? "";
      return `${article.title} ${article.excerpt} ${article.content} ${name}`.toLocaleLowerCase("ru-RU").includes(query)
        ? [article.id]
        : [];
    });
  const found = (source: typeof library, query: string) => {
    const matches = listMatcher(source.articles, source.feeds, query, "ru");
    return source.articles.flatMap((article, position) => (matches(position) ? [article.id] : []));
  };

  test("finds what the texts hold, over slices of the preparation", () => {
    expect(prepared(library)).toBeGreaterThan(5);
    for (const query of queries) expect([query, found(library, query)]).toEqual([query, expected(library, query)]);
  });

  test("a changed article is found by its new text and a removed one is no longer found, in the list's own positions", () => {
    prepared(library);
    const changed = {
      ...library,
      articles: library.articles
        .filter((article) => article.id !== "a23")
        .map((article) =>
          article.id === "a43"
            ? { ...article, title: "мост" }
            : article.id === "a44"
              ? { ...article, excerpt: "Маяк на мысу" }
              : article,
        ),
    };
    const check = (source: typeof library) => {
      for (const query of queries) expect([query, found(source, query)]).toEqual([query, expected(source, query)]);
    };
    // Before the new list is made ready, after each slice of it, and after.
    check(changed);
    prepared(changed, () => check(changed));
    check(changed);
    expect(found(changed, "маяк")).toEqual(expect.arrayContaining(["a44", "a63"]));
    expect(found(changed, "маяк")).not.toEqual(expect.arrayContaining(["a23"]));
    expect(found(changed, "маяк")).not.toEqual(expect.arrayContaining(["a43"]));
    // The list before keeps its own answers.
    check(library);
  });

  test("each article keeps its own words in later lists: new ones in front, others dropped or moved, a preparation left half-way", () => {
    prepared(library);
    const added = Array.from({ length: 70 }, (_, index) =>
      makeArticle(`n${index}`, "g", { title: index % 9 === 0 ? "Новый маяк" : "Свежий мост", excerpt: "", content: "" }),
    );
    const front = { ...library, articles: [...added, ...library.articles.filter((_, position) => position % 13 !== 5)] };
    // Only the first slices of the list with new articles in front are made ready before the next list comes.
    const clock = new FakeClock();
    const pending: (() => void)[] = [];
    prepareSearchTexts(front, { now: () => clock.now(), elapsed: () => (clock.advance(20), clock.elapsed()) }, (run) => {
      pending.push(run);
      return () => undefined;
    });
    for (let slice = 0; slice < 4 && pending.length > 0; slice += 1) pending.shift()!();
    const moved = {
      ...front,
      articles: [...front.articles]
        .reverse()
        .map((article) => (article.id === "a60" ? { ...article, title: "МАЯК у моста" } : article)),
    };
    const check = (source: typeof library) => {
      for (const query of queries) expect([query, found(source, query)]).toEqual([query, expected(source, query)]);
    };
    prepared(moved, () => check(moved));
    check(moved);
    check(front);
    expect(found(moved, "маяк")).toEqual(expect.arrayContaining(["a60", "n0", "n63"]));
    // The list left half-way is made ready after all, from the words its articles have elsewhere.
    pending.length = 0;
    prepared(front, () => check(front));
    check(front);
    check(library);
  });

  test("a search typed over the prepared library lists what listing it anew gives", () => {
    prepared(library);
    const views = new ListedArticles();
    const any = { mode: "any" } as const;
    const now = new Date(2026, 4, 12, 12);
    views.get(library, { selection: "all", search: "", dateFilter: any }, now);
    for (const search of ["м", "ма", "мая", "маяк", "маяко", "маяк", "мост"]) {
      const expectedIds = listViewArticles(library, { selection: "all", search, dateFilter: any }, now).map(
        (article) => article.id,
      );
      expect([
        search,
        views.get(library, { selection: "all", search, dateFilter: any }, now).map((article) => article.id),
      ]).toEqual([search, expectedIds]);
    }
  });
});
