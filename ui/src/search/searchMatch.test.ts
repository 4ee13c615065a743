import { normalizedQuery, searchMatches } from "./searchMatch";
import { makeArticle } from "../library/testRecords";

const article = makeArticle("a:1", "a", { title: "Квантовый Компьютер", excerpt: "short note", content: "" });

test.each([
  ["an empty or blank text matches everything", "   ", true],
  ["the title, without regard to case", "компьютер", true],
  ["the excerpt", "NOTE", true],
  ["the feed's name", "habr", true],
  ["a text across the joint of title and excerpt", "компьютер short", true],
  ["surrounding spaces are trimmed", "  short  ", true],
  ["a text that stands nowhere", "laser", false],
])("%s", (_name, text, expected) => {
  expect(searchMatches(article, { name: "Habr" }, text, "ru")).toBe(expected);
});

test("the content counts only once it is loaded, and a missing feed adds nothing", () => {
  expect(searchMatches(article, undefined, "archive", "en")).toBe(false);
  expect(searchMatches({ ...article, content: "From the archive" }, undefined, "archive", "en")).toBe(true);
  expect(searchMatches(article, undefined, "habr", "en")).toBe(false);
});

test("upper-case Turkish-free Cyrillic Ё lower-cases in the Russian locale", () => {
  expect(searchMatches({ ...article, title: "ЁЖИК" }, undefined, "ёжик", "ru")).toBe(true);
});

test.each([
  ["ru", "ru-RU"],
  ["en", "en-US"],
] as const)("a query lower-cases in %s as the locale's own lower-casing does", (locale, tag) => {
  const text = " ЁЖИК İstanbul ΟΔΟΣ Straße ǅ LIJ ";
  expect(normalizedQuery(text, locale)).toBe(text.trim().toLocaleLowerCase(tag));
});
