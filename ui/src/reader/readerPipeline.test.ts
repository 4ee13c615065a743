// @vitest-environment jsdom
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import {
  PIPELINE_ERRORS,
  extractReaderArticle,
  preparePage,
  readerErrorText,
  readerTextLength,
  sanitizeReaderHtml,
} from "./readerPipeline";
import { feedTextOf } from "./readerText";
import { installNamedProperties } from "./testNamedProperties";

/** When the copies here are made: only their fetchedAt shows it. */
const FETCHED_AT = new Date("2026-03-01T10:00:00Z");

const fixture = (name: string) => readFileSync(resolve(__dirname, "fixtures", name), "utf8");
const words = (count: number) => Array.from({ length: count }, (_, index) => `word${index % 10}`).join(" ");
/** A page whose article holds exactly `length` characters of text in one paragraph. */
const pageWithText = (length: number, head = "") =>
  `<html><head><title>T</title>${head}</head><body><article><p>${"a".repeat(length)}</p></article></body></html>`;

describe("extraction fixtures become their reader copies", () => {
  test.each([
    ["news-article", "https://gazette.example.org/news/harbour-lights"],
    ["hero-only", "https://town.example.net/seed-library"],
    ["hostile", "https://orchard.example.com/notes/spring"],
  ])("%s", (name, url) => {
    const result = extractReaderArticle(fixture(`${name}.html`), url, "", new Date("2026-03-01T10:00:00Z"));
    expect(result.html + "\n").toBe(fixture(`${name}.expected.html`));
    expect(result.finalUrl).toBe(url);
    expect(result.fetchedAt).toBe("2026-03-01T10:00:00.000Z");
    expect(result.extractionMode).toBe("readability");
  });

  test("the news page keeps its byline and site name and loses its pixel, script and share link", () => {
    const result = extractReaderArticle(
      fixture("news-article.html"),
      "https://gazette.example.org/news/harbour-lights",
      "",
      FETCHED_AT,
    );
    expect(result).toMatchObject({
      title: "Harbour lights return | Coastal Gazette",
      byline: "Mara Lindqvist",
      siteName: "Coastal Gazette",
    });
    expect(result.html).not.toMatch(/pixel|script|javascript|onclick|data:image/i);
    // Its own image is present, so the og:image is not added.
    expect(result.html).not.toContain("og-harbour");
  });

  test("the page Readability reads keeps its structured data and loses its scripts and styles", () => {
    const data = JSON.stringify({
      "@context": "https://schema.org",
      "@type": "NewsArticle",
      headline: "Data title",
      author: { name: "Ida Data" },
    });
    const html =
      `<html><head><title>T</title><style>p { color: red }</style><script type="application/ld+json">${data}</script>` +
      `<script>window.state = "<p>${words(40)}</p>";</script></head><body><article><p>${words(80)}</p></article></body></html>`;
    const page = preparePage(html, "https://site.example/data");
    expect(page.markup).toContain("Ida Data");
    expect(page.markup).not.toMatch(/window\.state|color: red/);
    expect(extractReaderArticle(html, "https://site.example/data", "", FETCHED_AT)).toMatchObject({
      byline: "Ida Data",
      title: "Data title",
    });
  });

  test("a verification wall is refused before Readability runs", () => {
    expect(() => extractReaderArticle(fixture("verification.html"), "https://x.example/", "", FETCHED_AT)).toThrow(
      PIPELINE_ERRORS.verification,
    );
  });
});

describe("elements named after DOM properties stand in for nothing the pipeline reads", () => {
  // As a browser has them: a form's controls answer for the form's own properties, an image or a
  // form named after a property of the document answers for that property.
  let uninstall: () => void = () => undefined;
  beforeEach(() => {
    uninstall = installNamedProperties();
  });
  afterEach(() => uninstall());
  const text = `<p>${words(80)}</p>`;
  const page = (inside: string, head = "") =>
    `<html><head><title>Named</title>${head}</head><body><article>${text}${inside}${text}</article></body></html>`;

  test.each([
    [
      "a form whose input is named parentNode",
      page(`<div onclick=alert(0)><form onsubmit=alert(1)><input onfocus=alert(2) name=parentNode>123</form></div>`),
    ],
    [
      "a form whose inputs are named after its walk",
      page(`<form><input name=nextElementSibling><input id=firstElementChild><input name=children>4</form>`),
    ],
    ["a form named after the document's query", page(`<form name=querySelectorAll><p>5</p></form>`)],
    ["images named after the document's head and title", page(`<img name=head src="/h.jpg"><img name=title src="/t.jpg">`)],
    ["an image named after the document's element factory", page("", `<img name=createElement src="/c.jpg">`)],
  ])("%s", (_name, html) => {
    const copy = extractReaderArticle(html, "https://site.example/named", "", FETCHED_AT);
    expect(copy.title).toBe("Named");
    expect(copy.length).toBeGreaterThan(900);
    expect(copy.html).not.toMatch(/alert|<form|<input|name=/);
  });

  test("the feed's own text is measured by its body, not by an image named body", () => {
    const feedText = feedTextOf("", `<img name=body src="/b.jpg"><p>${"f".repeat(1500)}</p>`);
    expect(() => extractReaderArticle(pageWithText(400), "https://site.example/short", feedText, FETCHED_AT)).toThrow(
      PIPELINE_ERRORS.tooShort,
    );
  });
});

describe("sanitising never lets through", () => {
  const base = "https://site.example/a/";
  test.each([
    ["a script", `<p>ok</p><script>alert(1)</script>`, /script|alert/],
    ["an event handler", `<p onclick="x()" onmouseover="y()">ok</p><a href="/b" onfocus="z()">b</a>`, /on\w+=/],
    ["an event handler on an image", `<img src="https://i.example/p.jpg" onerror="steal()">`, /onerror|steal/],
    ["a remote image address", `<img src="https://i.example/p.jpg"><img srcset="https://i.example/q.jpg 2x">`, /\ssrc(set)?=/],
    ["a style or class", `<div class="x" id="y" style="color:red"><span style="a">t</span></div>`, /class|style|id=/],
    [
      "a frame, form or svg",
      `<iframe src="https://e.example/"></iframe><form><input></form><svg onload="x()"></svg>`,
      /iframe|form|input|svg/,
    ],
    [
      "a javascript or data link",
      `<a href="javascript:alert(1)">j</a><a href=" data:text/html,x">d</a><a href="blob:https://e/1">b</a>`,
      /href/,
    ],
    ["a data or javascript image", `<img src="data:image/png;base64,AAAA"><img src="javascript:x">`, /<img/],
  ])("%s", (_name, html, forbidden) => {
    expect(sanitizeReaderHtml(html, base)).not.toMatch(forbidden);
  });

  test("a sanitised image waits for the media scheme: no src, its address kept aside, lazy and without referrer", () => {
    const out = sanitizeReaderHtml(`<figure><img src="pic.jpg" alt="P" width="640"></figure>`, base);
    expect(out).toBe(
      `<figure><img alt="P" width="640" data-kavri-source="https://site.example/a/pic.jpg" loading="lazy" decoding="async" referrerpolicy="no-referrer"></figure>`,
    );
  });

  test("a stored copy is sanitised again on display, reading its images from the source attribute", () => {
    const stored = sanitizeReaderHtml(`<p>x</p><img src="https://i.example/p.jpg"><script>1</script>`, base);
    const shown = sanitizeReaderHtml(stored, base, { sourceFallback: true });
    expect(shown).toBe(stored);
    // Without the fallback an image that only has the source attribute is not an image.
    expect(sanitizeReaderHtml(stored, base)).not.toContain("<img");
    // A source attribute forged into stored markup is checked like any address.
    expect(sanitizeReaderHtml(`<img data-kavri-source="javascript:alert(1)">`, base, { sourceFallback: true })).toBe("");
  });

  test("a relative link becomes absolute and opens outside; a refused one keeps its text", () => {
    expect(sanitizeReaderHtml(`<a href="../b?q=1">b</a> <a href="javascript:x">j</a>`, "https://s.example/a/c")).toBe(
      `<a href="https://s.example/b?q=1" target="_blank" rel="noreferrer noopener">b</a> <a>j</a>`,
    );
  });

  test("a dropped image takes its figure with it only when the figure holds nothing else", () => {
    expect(sanitizeReaderHtml(`<figure><img src="data:x"></figure><p>t</p>`, base)).toBe("<p>t</p>");
    expect(sanitizeReaderHtml(`<figure><img src="data:x"><figcaption>c</figcaption></figure>`, base)).toBe(
      "<figure><figcaption>c</figcaption></figure>",
    );
  });

  test("hostile markup runs nothing while it is parsed and sanitised", async () => {
    const before = document.body.dataset.owned;
    extractReaderArticle(fixture("hostile.html"), "https://orchard.example.com/notes/spring", "", FETCHED_AT);
    sanitizeReaderHtml(`<img src="x" onerror="document.body.dataset.owned='yes'">`, base);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(document.body.dataset.owned).toBe(before);
  });
});

describe("acceptance", () => {
  test("with no feed text a copy of 180 characters passes and one of 179 does not", () => {
    expect(extractReaderArticle(pageWithText(180), "https://s.example/", "", FETCHED_AT).length).toBe(180);
    expect(() => extractReaderArticle(pageWithText(179), "https://s.example/", "", FETCHED_AT)).toThrow(PIPELINE_ERRORS.tooShort);
  });

  test("a feed text of 2000 characters needs 500", () => {
    const feed = feedTextOf("", "b".repeat(2000));
    expect(() => extractReaderArticle(pageWithText(499), "https://s.example/", feed, FETCHED_AT)).toThrow(
      PIPELINE_ERRORS.tooShort,
    );
    expect(extractReaderArticle(pageWithText(500), "https://s.example/", feed, FETCHED_AT).length).toBe(500);
  });

  test.each([
    ["plain paragraphs", `<p>${words(40)}</p>\n\n<p>  ${words(30)}  </p>`],
    ["a pre whose text opens with a line feed", `<p>${words(40)}</p><pre>\n\nline one\n  line two</pre><p>end</p>`],
    ["a table with stray text", `<p>${words(40)}</p><table><tr><td>cell</td></tr></table><p>after <em>it</em></p>`],
    ["entities and markup-like text", `<p>${words(40)} &lt;b&gt; &amp;amp; &nbsp; x</p><ul><li>one</li><li>two</li></ul>`],
  ])("the measured length of %s is the text of the stored markup", (_name, body) => {
    const page = `<html><head><title>T</title></head><body><article>${body}</article></body></html>`;
    const result = extractReaderArticle(page, "https://s.example/", "", FETCHED_AT);
    expect(result.length).toBe(readerTextLength(result.html));
  });

  test("an empty page and a page without an article fail with their own messages", () => {
    expect(() => extractReaderArticle("  \n ", "https://s.example/", "", FETCHED_AT)).toThrow(PIPELINE_ERRORS.empty);
    expect(() => extractReaderArticle("<html><body></body></html>", "https://s.example/", "", FETCHED_AT)).toThrow(
      PIPELINE_ERRORS.noArticle,
    );
  });

  test("a page without an image of its own gets its og:image with the title as alternative text", () => {
    const page = pageWithText(400, `<meta property="og:image" content="/hero.png">`);
    expect(extractReaderArticle(page, "https://s.example/a", "", FETCHED_AT).html).toMatch(
      /^<figure><img alt="T" data-kavri-source="https:\/\/s\.example\/hero\.png"/,
    );
    const tracked = pageWithText(400, `<meta property="og:image" content="/analytics.png">`);
    expect(extractReaderArticle(tracked, "https://s.example/a", "", FETCHED_AT).html).not.toContain("<img");
  });
});

describe("error texts", () => {
  test.each([
    [
      "ru",
      new Error(PIPELINE_ERRORS.tooShort),
      "Mozilla Readability нашёл слишком мало текста. Откройте страницу в режиме «Сайт».",
    ],
    ["ru", new Error(PIPELINE_ERRORS.empty), "Сайт вернул пустую страницу."],
    ["ru", "Страница ответила с кодом 404", "Страница ответила с кодом 404"],
    ["ru", new Error(""), "Не удалось выделить полный текст этой статьи."],
    ["en", new Error(PIPELINE_ERRORS.noArticle), PIPELINE_ERRORS.noArticle],
    ["en", "Страница не ответила за 15 секунд.", "Страница не ответила за 15 секунд."],
    ["en", undefined, "Could not extract the full article text."],
  ] as const)("%s: %s", (locale, error, expected) => {
    expect(readerErrorText(locale, error)).toBe(expected);
  });
});
