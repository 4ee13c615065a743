import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { cleanArticleText, cleanFeedText, excerptStartsContent, stripReadMore } from "./textCleanup";

// The cases the host's own clean-up of the bodies it stores is tested with as well
// (src/rss/tests/article_text_test.cpp), so that the two cannot drift apart.
interface SharedCase {
  readonly name: string;
  readonly text: string;
  readonly cleaned: string;
}
const sharedCases = JSON.parse(
  readFileSync(resolve(__dirname, "../../../src/rss/tests/article_text_cases.json"), "utf8"),
) as SharedCase[];

describe("cleanFeedText", () => {
  test.each([
    ["a doubly encoded bold tag cleans to the bare word", "&amp;lt;b&amp;gt;Word&amp;lt;/b&amp;gt;", "Word"],
    ["CDATA is unwrapped", "<![CDATA[Hello]]> <![CDATA[world]]>", "Hello world"],
    ["decimal and hex references decode", "&#65;&#x42;&#X43;&#x1F600;", "ABC😀"],
    ["a reference above U+10FFFF stays", "&#1114112;", "&#1114112;"],
    ["a named reference outside the table stays", "&copy; &hellip;", "&copy; &hellip;"],
    ["NBSP in capitals becomes a collapsed space", "a&NBSP;&nbsp;b", "a b"],
    ["quotes and dashes", "&laquo;x&raquo; &ndash; &mdash; &quot;&apos;", "«x» – — \"'"],
    ["script and style blocks go whole", "a<SCRIPT>alert(1)</script>b<style>p{}</STYLE>c", "a b c"],
    ["an unclosed script keeps its text, only the tag goes", "a<script>b", "a b"],
    ["tags become spaces, an empty pair stays", "x<br/>y <> z", "x y <> z"],
    ["a lone angle bracket stays", "1 < 2", "1 < 2"],
    ["white space collapses and trims", "  a\n\t b  ", "a b"],
    ["three passes at most", "&amp;amp;amp;amp;lt;", "&amp;lt;"],
    ["words between single spaces stay as they are", "Лента 12: новости дня", "Лента 12: новости дня"],
    ["two spaces in a row collapse", "a  b", "a b"],
    ["a leading or trailing space goes", " a b ", "a b"],
    ["a tab, a break or a no-break space becomes a space", "a\tb\nc\u00a0d", "a b c d"],
    ["a lone reference in plain words decodes", "Tom &amp; Jerry", "Tom & Jerry"],
  ])("%s", (_name, input, expected) => {
    expect(cleanFeedText(input)).toBe(expected);
  });

  // A text is given back as it is only when no pass would change it: each kind of white space a
  // pass collapses, at either end or doubled, and every reference or tag still goes through them.
  test.each([
    ["a b", "a b"],
    ["", ""],
    [" a", "a"],
    ["a ", "a"],
    ["a  b", "a b"],
    ["a\tb", "a b"],
    ["a\u00a0b", "a b"],
    ["a\u1680b", "a b"],
    ["a\u2000b\u200ac", "a b c"],
    ["a\u2028b\u2029c", "a b c"],
    ["a\u202fb\u205fc", "a b c"],
    ["a\u3000b\ufeffc", "a b c"],
    ["\u00a0a", "a"],
    ["a&amp;b", "a&b"],
    ["<b>a</b>", "a"],
  ])("%j cleans to %j", (input, expected) => {
    expect(cleanFeedText(input)).toBe(expected);
  });

  test("non-text gives empty", () => {
    expect(cleanFeedText(null)).toBe("");
    expect(cleanFeedText(42)).toBe("");
  });
});

describe("stripReadMore", () => {
  test.each([
    ["ellipsis and Russian phrase with guillemet", "Новость дня… Читать далее »", "Новость дня"],
    ["full stop, read more with dots, continue reading", "The end. Read more... Continue reading", "The end"],
    ["glued подробнее", "Словоподробнее", "Слово"],
    ["read more followed by words stays", "Read more about cats", "Read more about cats"],
    ["only the phrase becomes empty", "подробнее", ""],
    ["дальше with arrow marks", "Текст → читать   дальше →", "Текст"],
    ["no-break spaces count as white space", "Text\u00a0—\u00a0read\u00a0more!", "Text"],
    ["a plain text is only trimmed", "  Plain text.  ", "Plain text."],
    ["a phrase before question and exclamation marks", "Text read more?!", "Text"],
    ["a phrase in capitals before an ellipsis", "Текст — ПОДРОБНЕЕ…", "Текст"],
    ["a last word that only ends like a phrase stays", "Nevermore", "Nevermore"],
    ["a last word made of the phrases' letters stays", "Station", "Station"],
    ["a phrase amid the text stays", "Подробнее о сезоне", "Подробнее о сезоне"],
  ])("%s", (_name, input, expected) => {
    expect(stripReadMore(input)).toBe(expected);
  });
});

describe("cleanArticleText", () => {
  test.each([
    ["spaces around line breaks go", "a  \n  b\t\n\tc", "a\nb\nc"],
    ["three or more breaks become two", "a\n\n\n\nb", "a\n\nb"],
    ["references are not decoded", "a &amp; b", "a &amp; b"],
    ["read-more is removed first", "Body text\n\nRead more", "Body text"],
    ["inner spaces of a line stay", "a    b", "a    b"],
    ["one line is only trimmed", "  \t<p>one line</p> \t", "<p>one line</p>"],
    ["one line with its read-more is trimmed of both", "  One line. Читать далее  ", "One line"],
    ["the read-more goes before the breaks are tidied", "a  \n  b\n\n\nRead more", "a\nb"],
  ])("%s", (_name, input, expected) => {
    expect(cleanArticleText(input)).toBe(expected);
  });

  test.each(sharedCases.map((shared) => [shared.name, shared.text, shared.cleaned] as const))(
    "as the host cleans it: %s",
    (_name, input, expected) => {
      expect(cleanArticleText(input)).toBe(expected);
    },
  );

  // A quadratic clean-up would take minutes here; the generous limit only absorbs a busy machine.
  test("2 MB texts of white space finish and clean", { timeout: 30_000 }, () => {
    const spaces = " ".repeat(2 * 1024 * 1024);
    const tabsAndSpaces = " \t".repeat(1024 * 1024);
    // Compared as flags: a failure must not print megabytes.
    expect(cleanArticleText(`start${spaces}`) === "start").toBe(true);
    expect(cleanArticleText(`start${tabsAndSpaces}end${spaces}`) === `start${tabsAndSpaces}end`).toBe(true);
    expect(cleanFeedText(`a${spaces}<${spaces}`) === "a <").toBe(true);
    expect(cleanFeedText(`${"<script>".repeat(50000)}x`) === "x").toBe(true);
    expect(cleanFeedText(`${"<a".repeat(50000)}`).length).toBe(100000);
    expect(stripReadMore(`x${spaces}y${spaces}`) === `x${spaces}y`).toBe(true);
  });
});

describe("excerptStartsContent", () => {
  test.each([
    ["excerpt with ellipsis", "The start…", "<p>The start of the story</p>", true],
    ["excerpt with three dots", "The start...", "The start of it", true],
    ["different text", "Other", "The start", false],
    ["empty excerpt", "  ", "Anything", false],
  ])("%s", (_name, excerpt, content, expected) => {
    expect(excerptStartsContent(excerpt, content)).toBe(expected);
  });
});

test("every letter of every phrase is looked at, in either case", () => {
  for (const phrase of ["читать далее", "ЧИТАТЬ ДАЛЬШЕ", "подробнее", "READ MORE", "continue reading", "Continue Reading"]) {
    expect(stripReadMore(`Text. ${phrase}`)).toBe("Text");
  }
});
