import { replaceArticle } from "./replaceArticle";
import { makeArticle, makeSnapshot } from "./testRecords";

describe("replacing one article", () => {
  const state = makeSnapshot({ articles: [makeArticle("a", "f"), makeArticle("b", "f"), makeArticle("c", "f")] });

  test("only the article of the id changes, in its place; the others stay the same objects", () => {
    const next = replaceArticle(state, "b", (article) => ({ ...article, read: true }));
    expect(next).not.toBe(state);
    expect(next.articles.map((article) => [article.id, article.read])).toEqual([
      ["a", false],
      ["b", true],
      ["c", false],
    ]);
    expect(next.articles[0]).toBe(state.articles[0]);
    expect(next.articles[2]).toBe(state.articles[2]);
    expect(state.articles[1]!.read).toBe(false);
  });

  test.each([
    ["an unknown id", "x", (article: (typeof state.articles)[number]) => ({ ...article, read: true })],
    ["a change that keeps the article", "a", (article: (typeof state.articles)[number]) => article],
  ])("%s leaves the snapshot itself", (_name, id, change) => {
    expect(replaceArticle(state, id, change)).toBe(state);
  });
});
