// The reader copy of an article, made in the page: the article's web page as the host fetched it,
// checked for browser-verification walls, its lazy images repaired and tracking pixels dropped,
// the main text found by Mozilla Readability, and the result sanitised by DOMPurify against a
// fixed allow-list. Both libraries are used as they come; the steps around them are ours, because
// what is kept, dropped and rewritten must be exact.
//
// Every time markup is parsed here it is parsed in an inert document (DOMParser or a document made
// by `createHTMLDocument`), never in the page's own: an element created in the live document loads
// its images and fires their handlers even while detached, so an `onerror` of a hostile page would
// run before sanitising could remove it.
//
// A parsed page is hostile in one more way too: its named elements stand in for the document's
// properties (see hostilePage). The images and the text measures have modules of their own
// (readerImages, readerText).

import DOMPurify from "dompurify";
import type { Locale } from "../library/records";
import { findArticle } from "./readabilityPass";
import type { FoundArticle } from "./readabilityPass";
import { documentProperty, dropScriptsAndStyles, dropShadowingNames } from "./hostilePage";
import { fixLazyImages, insertHeroImage, isTrackingImage, metaHeroImage, removeImage, resolveWebUrl } from "./readerImages";
import { collapse, collapsedLength, isBrowserVerificationPage, minimumReaderTextLength } from "./readerText";

export const ALLOWED_TAGS = [
  "p", "div", "span", "h2", "h3", "h4", "h5", "ul", "ol", "li", "dl", "dt", "dd", "blockquote", "pre", "code",
  "strong", "em", "b", "i", "a", "img", "figure", "figcaption", "hr", "br", "table", "thead", "tbody", "tr",
  "th", "td", "sup", "sub", "time",
] as const; // prettier-ignore

export const ALLOWED_ATTRIBUTES = [
  "href",
  "src",
  "data-kavri-source",
  "alt",
  "title",
  "width",
  "height",
  "colspan",
  "rowspan",
  "datetime",
] as const;

/** The attribute that carries an image's remote address until the media scheme answers for it. */
export const SOURCE_ATTRIBUTE = "data-kavri-source";

export const PIPELINE_ERRORS = {
  empty: "The website returned an empty document.",
  verification: "The website requires a browser verification. Open it in Site mode.",
  noArticle: "Mozilla Readability could not find the main article on this page.",
  tooShort: "Mozilla Readability found too little article text. Open the page in Site mode.",
} as const;

const RUSSIAN_PIPELINE_ERRORS: Readonly<Record<string, string>> = {
  [PIPELINE_ERRORS.empty]: "Сайт вернул пустую страницу.",
  [PIPELINE_ERRORS.verification]: "Сайт требует проверки в браузере. Откройте публикацию в режиме «Сайт».",
  [PIPELINE_ERRORS.noArticle]: "Mozilla Readability не смог найти основной текст на этой странице.",
  [PIPELINE_ERRORS.tooShort]: "Mozilla Readability нашёл слишком мало текста. Откройте страницу в режиме «Сайт».",
};

export interface ReaderExtraction {
  readonly html: string;
  readonly title: string;
  readonly byline: string;
  readonly siteName: string;
  readonly excerpt: string;
  readonly length: number;
  readonly finalUrl: string;
  readonly fetchedAt: string;
  readonly extractionMode: "readability";
}

export interface SanitizeOptions {
  /** Stored copies keep their images' addresses in the source attribute; read it when `src` is gone. */
  readonly sourceFallback?: boolean;
}

/**
 * The sanitised copy as a tree: a `main` element of DOMPurify's own inert document holding it, so
 * that a caller who shows it can move its nodes instead of serialising them and parsing them again.
 */
export function sanitizeReaderTree(html: string, base: string, options: SanitizeOptions = {}): HTMLElement {
  const clean = DOMPurify.sanitize(html, {
    ALLOWED_TAGS: [...ALLOWED_TAGS],
    ALLOWED_ATTR: [...ALLOWED_ATTRIBUTES],
    ALLOW_DATA_ATTR: false,
    RETURN_DOM_FRAGMENT: true,
  });
  const main = clean.ownerDocument.createElement("main");
  main.append(clean);
  for (const link of Array.from(main.querySelectorAll("a[href]"))) {
    const address = resolveWebUrl(link.getAttribute("href"), base);
    if (address === "") {
      link.removeAttribute("href");
      continue;
    }
    link.setAttribute("href", address);
    link.setAttribute("target", "_blank");
    link.setAttribute("rel", "noreferrer noopener");
  }
  for (const image of Array.from(main.querySelectorAll("img"))) {
    const raw = image.getAttribute("src") ?? (options.sourceFallback ? image.getAttribute(SOURCE_ATTRIBUTE) : null);
    const address = resolveWebUrl(raw, base);
    if (address === "" || isTrackingImage(address, image.getAttribute("width"), image.getAttribute("height"))) {
      removeImage(image);
      continue;
    }
    image.removeAttribute("src");
    image.setAttribute(SOURCE_ATTRIBUTE, address);
    image.setAttribute("loading", "lazy");
    image.setAttribute("decoding", "async");
    image.setAttribute("referrerpolicy", "no-referrer");
  }
  for (const element of Array.from(main.querySelectorAll("div, span"))) {
    for (const name of ["class", "id", "style"]) element.removeAttribute(name);
  }
  return main;
}

export function sanitizeReaderHtml(html: string, base: string, options: SanitizeOptions = {}): string {
  return sanitizeReaderTree(html, base, options).innerHTML.trim();
}

/** The characters of the text a piece of markup shows, white space collapsed. */
export function readerTextLength(html: string): number {
  const parsed = new DOMParser().parseFromString(html, "text/html");
  return collapsedLength(documentProperty<HTMLElement | null>(parsed, "body")?.textContent);
}

/**
 * The same count over a sanitised tree and its markup, read from the tree itself: it came from the
 * parser, so parsing its markup again gives the same text, except that a line feed opening a `pre`
 * is dropped by the parser; a copy holding a `pre` is therefore parsed again and counted as markup.
 */
function sanitizedTextLength(tree: HTMLElement, html: string): number {
  return tree.querySelector("pre") ? readerTextLength(html) : collapsedLength(tree.textContent);
}

/** A fetched page made ready for Readability, with what must be read before Readability changes it. */
export interface PreparedPage {
  /** The page as well-formed markup (its XML serialisation), its images repaired. */
  readonly markup: string;
  readonly documentTitle: string;
  readonly hero: string;
}

/** The steps before Readability: the checks of the fetched text, the parse and the image repairs. */
export function preparePage(html: string, finalUrl: string): PreparedPage {
  // Empty after trimming, found without trimming: a page of megabytes ending in a line feed is not
  // copied whole only to be found not empty.
  if (!/\S/.test(html)) throw new Error(PIPELINE_ERRORS.empty);
  if (isBrowserVerificationPage(html)) throw new Error(PIPELINE_ERRORS.verification);
  const page = new DOMParser().parseFromString(html, "text/html");
  dropShadowingNames(page);
  dropScriptsAndStyles(page);
  const base = Document.prototype.createElement.call(page, "base");
  base.setAttribute("href", finalUrl);
  const head = documentProperty<HTMLHeadElement>(page, "head");
  head.insertBefore(base, head.firstChild);
  fixLazyImages(page, finalUrl);
  return {
    markup: new XMLSerializer().serializeToString(page),
    documentTitle: documentProperty<string>(page, "title"),
    hero: metaHeroImage(page, finalUrl),
  };
}

/** The steps after Readability: the hero image, sanitising, the acceptance test and the record. */
export function finishExtraction(
  article: FoundArticle | null,
  page: PreparedPage,
  finalUrl: string,
  feedText: string,
  now: Date,
): ReaderExtraction {
  if (!article) throw new Error(PIPELINE_ERRORS.noArticle);
  const tree = sanitizeReaderTree(insertHeroImage(article.content, page.hero, article.title), finalUrl);
  const sanitized = tree.innerHTML.trim();
  const length = sanitizedTextLength(tree, sanitized);
  if (length < minimumReaderTextLength(readerTextLength(feedText))) throw new Error(PIPELINE_ERRORS.tooShort);
  return {
    html: sanitized,
    title: collapse(article.title || page.documentTitle),
    byline: collapse(article.byline),
    siteName: collapse(article.siteName),
    excerpt: collapse(article.excerpt),
    length,
    finalUrl,
    fetchedAt: now.toISOString(),
    extractionMode: "readability",
  };
}

/**
 * The whole extraction on this thread. The program runs Readability in the reader worker instead
 * (readerExtractor), which bounds it; this form is the same steps in one call.
 */
export function extractReaderArticle(html: string, finalUrl: string, feedText: string, now: Date): ReaderExtraction {
  const page = preparePage(html, finalUrl);
  return finishExtraction(findArticle(page.markup, finalUrl), page, finalUrl, feedText, now);
}

function errorText(error: unknown): string {
  // An extraction given up (see readerExtractor) is told in the reader's own words; its message
  // is only for the log.
  if (error instanceof Error && error.name === "ReaderExtractionFailure") return "";
  if (error instanceof Error) return error.message;
  if (error === null || error === undefined) return "";
  return String(error);
}

export function readerErrorText(locale: Locale, error: unknown): string {
  const message = errorText(error);
  if (locale === "en") return message === "" ? "Could not extract the full article text." : message;
  if (message === "") return "Не удалось выделить полный текст этой статьи.";
  return RUSSIAN_PIPELINE_ERRORS[message] ?? message;
}
