import { makeArticle } from "../library/testRecords";
import type { Article } from "../library/records";
import {
  MEBIBYTE,
  cacheLimitLabel,
  clearReaderCopies,
  formatByteSize,
  limitAtIndex,
  limitIndex,
  planReaderCacheTrim,
  readerCacheTotal,
  readerCacheTotalAfter,
  readerCopySize,
} from "./readerCache";

/** An article whose copy measures `bytes` (64 plus two a unit), fetched at `fetchedAt`. */
function copy(id: string, bytes: number, fetchedAt: string, overrides: Partial<Article> = {}): Article {
  const units = (bytes - 64) / 2 - fetchedAt.length;
  return makeArticle(id, "f", { readerHtml: "x".repeat(units), readerFetchedAt: fetchedAt, ...overrides });
}

const MB200 = 200 * MEBIBYTE;

describe("reader copy sizes", () => {
  test("the total after a change, counted from the one before, is the whole list's", () => {
    const list = [
      copy("a", 1000, "2024-01-01"),
      makeArticle("b", "f"),
      copy("c", 500, "2024-01-02"),
      copy("d", 300, "2024-01-03"),
    ];
    const grown = copy("c", 900, "2024-01-04");
    const cases: Array<[string, readonly Article[]]> = [
      ["unchanged", list],
      ["a run added at the front", [copy("n1", 200, "2024-02-01"), makeArticle("n2", "f"), ...list]],
      ["a run added amid the list", [...list.slice(0, 2), copy("n", 200, "2024-02-01"), ...list.slice(2)]],
      [
        "copies let go of here and there",
        list.map((article, index) => (index % 2 === 0 ? { ...article, readerHtml: "" } : article)),
      ],
      ["one copy grown", [list[0]!, list[1]!, grown, list[3]!]],
      ["one deleted and one made a favourite", [list[0]!, { ...list[2]!, favoriteAt: "2024-03-01" }, list[3]!]],
      ["all deleted", []],
      ["all replaced", [copy("x", 700, "2024-04-01")]],
    ];
    for (const [name, next] of cases) {
      expect({ name, total: readerCacheTotalAfter(list, readerCacheTotal(list), next) }).toEqual({
        name,
        total: readerCacheTotal(next),
      });
    }
  });

  test("a copy counts 64 bytes plus two a UTF-16 unit of its five fields; none counts 0", () => {
    expect(readerCopySize(makeArticle("a", "f"))).toBe(0);
    const article = makeArticle("a", "f", { readerHtml: "<p>ё😀</p>", readerTitle: "T", readerFetchedAt: "2024" });
    expect(readerCopySize(article)).toBe(64 + 2 * (10 + 1 + 4));
  });

  test("favourites and read-later copies do not count and survive clearing", () => {
    const kept = [
      copy("fav", 1000, "2024-01-01T00:00:00Z", { favoriteAt: "2024-01-02T00:00:00Z" }),
      copy("later", 1000, "2024-01-01T00:00:00Z", { readLaterAt: "2024-01-02T00:00:00Z" }),
    ];
    const plain = copy("plain", 1000, "2024-01-01T00:00:00Z");
    const none = makeArticle("none", "f");
    expect(readerCacheTotal([...kept, plain, none])).toBe(1000);
    const cleared = clearReaderCopies([...kept, plain, none]);
    expect(cleared[0]).toBe(kept[0]);
    expect(cleared[1]).toBe(kept[1]);
    expect(cleared[3]).toBe(none);
    expect(readerCopySize(cleared[2]!)).toBe(0);
  });
});

describe("the trim plan", () => {
  const three = [
    copy("noon", MB200, "2024-05-01T12:00:00.000Z"),
    copy("ten", MB200, "2024-05-01T10:00:00.000Z"),
    copy("eleven", MB200, "2024-05-01T11:00:00.000Z"),
  ];
  const kept = (articles: Article[]) => articles.filter((article) => readerCopySize(article) > 0).map((article) => article.id);

  test("three copies of 200 MB under a 500 MB limit lose only the oldest", () => {
    const plan = planReaderCacheTrim(three, 500);
    expect(kept(plan)).toEqual(["noon", "eleven"]);
    expect(readerCacheTotal(plan)).toBe(2 * MB200);
  });

  test("the protected article and the library are skipped even when oldest", () => {
    expect(kept(planReaderCacheTrim(three, 500, 0, "ten"))).toEqual(["noon", "ten"]);
    const library = [...three.slice(0, 2).map((a) => ({ ...a, favoriteAt: "x" })), three[2]!];
    expect(kept(planReaderCacheTrim(library, 500))).toEqual(["noon", "ten", "eleven"]);
  });

  test("browser bytes count toward the limit; no limit and a fitting total change nothing", () => {
    expect(kept(planReaderCacheTrim(three, 500, MB200))).toEqual(["noon"]);
    expect(kept(planReaderCacheTrim(three, 0, 10 * MB200))).toEqual(["noon", "ten", "eleven"]);
    expect(kept(planReaderCacheTrim(three, 1024))).toEqual(["noon", "ten", "eleven"]);
  });

  test("a copy without a fetch time is placed by its publication time", () => {
    const articles = [copy("old", MB200, "", { publishedAt: "2024-01-01T00:00:00Z" }), ...three];
    expect(kept(planReaderCacheTrim(articles, 500))).toEqual(["noon", "eleven"]);
  });
});

describe("sizes and limits as the dialog writes them", () => {
  test.each([
    [0, "ru", "0 КБ"],
    [1023, "ru", "1 КБ"],
    [1_572_864, "ru", "1,5 МБ"],
    [1_572_864, "en", "1.5 MB"],
    [3 * 1024 * MEBIBYTE + 10 * MEBIBYTE, "en", "3.01 GB"],
    [-5, "en", "0 KB"],
  ] as const)("%i bytes in %s", (bytes, locale, text) => {
    expect(formatByteSize(bytes, locale)).toBe(text);
  });

  test("labels and slider positions", () => {
    expect([500, 1024, 3072, 5120, 10240].map((mb) => cacheLimitLabel(mb, "ru"))).toEqual([
      "500 MB",
      "1 GB",
      "3 GB",
      "5 GB",
      "10 GB",
    ]);
    expect(cacheLimitLabel(0, "en")).toBe("UNLIMITED");
    expect(limitIndex(3072)).toBe(2);
    expect(limitIndex(777)).toBe(0);
    expect(limitAtIndex(5)).toBe(0);
    expect(limitAtIndex(9)).toBe(1024);
  });
});
