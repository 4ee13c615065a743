// @vitest-environment jsdom
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import {
  PIPELINE_ERRORS,
  bestCandidate,
  collapsedLength,
  extractReaderArticle,
  feedTextOf,
  fixLazyImages,
  insertHeroImage,
  isBrowserVerificationPage,
  isTrackingImage,
  metaHeroImage,
  minimumReaderTextLength,
  preparePage,
  readerErrorText,
  readerTextLength,
  resolveWebUrl,
  sanitizeReaderHtml,
} from "./readerPipeline";
import { installNamedProperties } from "./testNamedProperties";

const fixture = (name: string) => readFileSync(resolve(__dirname, "fixtures", name), "utf8");
const parse = (html: string) => new DOMParser().parseFromString(html, "text/html");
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
    const result = extractReaderArticle(fixture("news-article.html"), "https://gazette.example.org/news/harbour-lights");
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
    expect(extractReaderArticle(html, "https://site.example/data")).toMatchObject({ byline: "Ida Data", title: "Data title" });
  });

  test("a verification wall is refused before Readability runs", () => {
    expect(() => extractReaderArticle(fixture("verification.html"), "https://x.example/")).toThrow(PIPELINE_ERRORS.verification);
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
    const copy = extractReaderArticle(html, "https://site.example/named");
    expect(copy.title).toBe("Named");
    expect(copy.length).toBeGreaterThan(900);
    expect(copy.html).not.toMatch(/alert|<form|<input|name=/);
  });

  test("the feed's own text is measured by its body, not by an image named body", () => {
    const feedText = feedTextOf("", `<img name=body src="/b.jpg"><p>${"f".repeat(1500)}</p>`);
    expect(() => extractReaderArticle(pageWithText(400), "https://site.example/short", feedText)).toThrow(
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
    extractReaderArticle(fixture("hostile.html"), "https://orchard.example.com/notes/spring");
    sanitizeReaderHtml(`<img src="x" onerror="document.body.dataset.owned='yes'">`, base);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(document.body.dataset.owned).toBe(before);
  });
});

describe("addresses", () => {
  test.each([
    ["pic.jpg", "https://s.example/a/b", "https://s.example/a/pic.jpg"],
    ["  //cdn.example/x.png ", "https://s.example/", "https://cdn.example/x.png"],
    ["HTTPS://S.EXAMPLE/a/../%7Ex", "", "https://s.example/%7Ex"],
    ["JavaScript:alert(1)", "https://s.example/", ""],
    ["data:image/png;base64,AA", "https://s.example/", ""],
    ["ftp://s.example/f", "https://s.example/", ""],
    ["mailto:a@b.example", "https://s.example/", ""],
    ["http://[::1", "https://s.example/", ""],
    ["", "https://s.example/", ""],
  ])("%j against %j", (value, base, expected) => {
    expect(resolveWebUrl(value, base)).toBe(expected);
  });

  test.each([
    ["https://i.example/photo.jpg", null, null, false],
    ["https://i.example/encounter.jpg", null, null, true],
    ["https://i.example/pixel", null, null, true],
    ["https://i.example/pixels/a.jpg", null, null, false],
    ["https://i.example/TRACK.GIF?x", null, null, true],
    ["https://i.example/a.jpg", "1", "1", true],
    ["https://i.example/a.jpg", "2px", "2", true],
    ["https://i.example/a.jpg", "0", "0", false],
    ["https://i.example/a.jpg", "1", "3", false],
    ["https://i.example/a.jpg", "1", "wide", false],
  ])("tracking image %s %s x %s", (url, width, height, expected) => {
    expect(isTrackingImage(url, width, height)).toBe(expected);
  });

  test.each([
    ["a.jpg 480w, b.jpg 1200w", "b.jpg"],
    ["a.jpg 2x, b.jpg 1200w", "a.jpg"],
    ["a.jpg, b.jpg", "a.jpg"],
    ["a.jpg 1.5x,b.jpg 1x", "a.jpg"],
    ["a.jpg zw, b.jpg 0.5w", "a.jpg"],
    [" , ,", ""],
  ])("best candidate of %j", (list, expected) => {
    expect(bestCandidate(list)).toBe(expected);
  });

  test("lazy images get their real address; placeholders, trackers and unreadable images go", () => {
    const page = parse(`<body>
      <img id="lazy" src="placeholder.gif" data-src=" real.jpg " srcset="x.jpg 2x" sizes="100vw" data-original="o.jpg">
      <img id="list" data-lazy-srcset="s.jpg 300w, l.jpg 900w">
      <img id="srcset" srcset="a.jpg 480w, b.jpg 1200w">
      <img id="track" src="/beacon.gif">
      <img id="tiny" src="/x.jpg" width="1" height="1">
      <img id="none">
    </body>`);
    fixLazyImages(page, "https://s.example/p/");
    const images = [...page.querySelectorAll("img")].map((img) => [img.id, img.getAttribute("src"), img.attributes.length]);
    expect(images).toEqual([
      ["lazy", "https://s.example/p/real.jpg", 2],
      ["list", "https://s.example/p/l.jpg", 2],
      ["srcset", "https://s.example/p/b.jpg", 2],
    ]);
  });

  test("the hero image is the first usable meta image", () => {
    const page = parse(`<head>
      <meta property="og:image:secure_url" content="javascript:x">
      <meta property="og:image" content="https://t.example/pixel.png">
      <meta name="twitter:image" content="/hero.jpg">
    </head>`);
    expect(metaHeroImage(page, "https://s.example/a")).toBe("https://s.example/hero.jpg");
    expect(metaHeroImage(parse("<p>x</p>"), "https://s.example/")).toBe("");
  });

  test("the hero tags count in their own order, not in the page's", () => {
    const page = parse(`<head>
      <meta name="twitter:image" content="/twitter.jpg">
      <meta property="og:image" content="/og.jpg">
    </head><body><meta property="og:image:secure_url" content="/secure.jpg"></body>`);
    expect(metaHeroImage(page, "https://s.example/")).toBe("https://s.example/secure.jpg");
    page.querySelector('meta[property="og:image:secure_url"]')!.remove();
    expect(metaHeroImage(page, "https://s.example/")).toBe("https://s.example/og.jpg");
  });

  test("the hero goes first as a figure, and only when the article has no image", () => {
    expect(insertHeroImage("<p>t</p>", "https://s.example/h.jpg", "Title")).toBe(
      `<figure><img src="https://s.example/h.jpg" alt="Title"></figure><p>t</p>`,
    );
    expect(insertHeroImage(`<p><img src="a.jpg"></p>`, "https://s.example/h.jpg", "T")).toBe(`<p><img src="a.jpg"></p>`);
    expect(insertHeroImage("<p>t</p>", "", "T")).toBe("<p>t</p>");
  });
});

describe("acceptance", () => {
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

  test("with no feed text a copy of 180 characters passes and one of 179 does not", () => {
    expect(extractReaderArticle(pageWithText(180), "https://s.example/").length).toBe(180);
    expect(() => extractReaderArticle(pageWithText(179), "https://s.example/")).toThrow(PIPELINE_ERRORS.tooShort);
  });

  test("a feed text of 2000 characters needs 500", () => {
    const feed = feedTextOf("", "b".repeat(2000));
    expect(() => extractReaderArticle(pageWithText(499), "https://s.example/", feed)).toThrow(PIPELINE_ERRORS.tooShort);
    expect(extractReaderArticle(pageWithText(500), "https://s.example/", feed).length).toBe(500);
  });

  test.each([
    ["plain paragraphs", `<p>${words(40)}</p>\n\n<p>  ${words(30)}  </p>`],
    ["a pre whose text opens with a line feed", `<p>${words(40)}</p><pre>\n\nline one\n  line two</pre><p>end</p>`],
    ["a table with stray text", `<p>${words(40)}</p><table><tr><td>cell</td></tr></table><p>after <em>it</em></p>`],
    ["entities and markup-like text", `<p>${words(40)} &lt;b&gt; &amp;amp; &nbsp; x</p><ul><li>one</li><li>two</li></ul>`],
  ])("the measured length of %s is the text of the stored markup", (_name, body) => {
    const page = `<html><head><title>T</title></head><body><article>${body}</article></body></html>`;
    const result = extractReaderArticle(page, "https://s.example/");
    expect(result.length).toBe(readerTextLength(result.html));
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

  test("an empty page and a page without an article fail with their own messages", () => {
    expect(() => extractReaderArticle("  \n ", "https://s.example/")).toThrow(PIPELINE_ERRORS.empty);
    expect(() => extractReaderArticle("<html><body></body></html>", "https://s.example/")).toThrow(PIPELINE_ERRORS.noArticle);
  });

  test("a page without an image of its own gets its og:image with the title as alternative text", () => {
    const page = pageWithText(400, `<meta property="og:image" content="/hero.png">`);
    expect(extractReaderArticle(page, "https://s.example/a").html).toMatch(
      /^<figure><img alt="T" data-kavri-source="https:\/\/s\.example\/hero\.png"/,
    );
    const tracked = pageWithText(400, `<meta property="og:image" content="/analytics.png">`);
    expect(extractReaderArticle(tracked, "https://s.example/a").html).not.toContain("<img");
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
