import { collapsedLength, isBrowserVerificationPage, minimumReaderTextLength } from "./readerText";

const words = (count: number) => Array.from({ length: count }, (_, index) => `word${index % 10}`).join(" ");

describe("the acceptance bound", () => {
  test.each([
    [0, 180],
    [517, 180],
    [518, 181],
    [600, 210],
    [660, 230],
    [1400, 489],
    [1428, 499],
    [1429, 500],
    [2000, 500],
  ])("feed text of %i needs %i", (length, needed) => {
    expect(minimumReaderTextLength(length)).toBe(needed);
  });

  test("the collapsed length is that of the text with its white space runs made one blank and trimmed", () => {
    // Every code unit `\s` takes, and neighbours it does not (U+180E, U+200B, U+0085, U+00A1).
    const spaces = "\t\n\v\f\r \u00a0\u1680\u2000\u2005\u200a\u2028\u2029\u202f\u205f\u3000\ufeff";
    const cases = [
      "",
      "   ",
      "a",
      " a ",
      "a b",
      `a${spaces}b`,
      `${spaces}a${spaces}`,
      "a\u180eb\u200bc\u0085d\u00a1e",
      "x  y\n\nz 😀 ",
      "пр\u00a0ивет  мир",
    ];
    for (const text of cases) expect(collapsedLength(text)).toBe(text.replace(/\s+/g, " ").trim().length);
    expect(collapsedLength(null)).toBe(0);
  });
});

describe("verification pages", () => {
  test("a short page with a phrase is one; the same phrase in 1601 characters is not", () => {
    expect(isBrowserVerificationPage("<title>Just a moment...</title>")).toBe(true);
    expect(isBrowserVerificationPage("<p>ПРОВЕРКА БЕЗОПАСНОСТИ</p>")).toBe(true);
    const long = `just a moment ${"x".repeat(1601 - 14)}`;
    expect(long.length).toBe(1601);
    expect(isBrowserVerificationPage(long)).toBe(false);
    expect(isBrowserVerificationPage(long.slice(0, 1600))).toBe(true);
    // Tags count as one blank and runs of white space as one, at the limit exactly.
    const spaced = (units: number) => `<div>\n just  a <i>moment</i> ${"<b>y</b>\t ".repeat((units - 14) / 2)}</div>`;
    expect(isBrowserVerificationPage(spaced(1600))).toBe(true);
    expect(isBrowserVerificationPage(spaced(1602))).toBe(false);
    expect(isBrowserVerificationPage(`just a moment <unclosed ${"z".repeat(1580)}`)).toBe(false);
    expect(isBrowserVerificationPage(`just a moment <unclosed ${"z".repeat(1570)}`)).toBe(true);
    // Script text counts toward the length like any other.
    expect(isBrowserVerificationPage(`<script>${words(400)}</script>just a moment`)).toBe(false);
  });
});
