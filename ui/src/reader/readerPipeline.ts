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
// A parsed page is hostile in one more way: an element with a `name` (or `id`) stands in for the
// document's property of that name (`<img name=head>` is `document.head`), and a form's controls
// for the form's (`<input name=parentNode>` is the form's `parentNode`). So those names are
// removed from a page as soon as it is parsed, the page's document is read only through its
// prototype's own getters and methods, and Readability walks a copy of the page in a DOM of its
// own, which has no named properties at all (see readabilityPass).

import DOMPurify from "dompurify";
import type { Locale } from "../library/records";
import { findArticle } from "./readabilityPass";
import type { FoundArticle } from "./readabilityPass";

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

const LAZY_ADDRESS_ATTRIBUTES = [
  "data-src",
  "data-original",
  "data-lazy-src",
  "data-url",
  "data-image",
  "data-flickity-lazyload",
];
const LAZY_CANDIDATE_ATTRIBUTES = ["data-srcset", "data-lazy-srcset", "data-flickity-lazyload-srcset"];
const HERO_META_SELECTORS = [
  'meta[property="og:image:secure_url"]',
  'meta[property="og:image"]',
  'meta[name="twitter:image"]',
  'meta[name="twitter:image:src"]',
];
const VERIFICATION_PHRASES = [
  "just a moment",
  "checking your browser",
  "verify you are human",
  "performing security verification",
  "enable javascript and cookies to continue",
  "проверяем, что вы человек",
  "проверка безопасности",
];
const VERIFICATION_TEXT_LIMIT = 1600;
const REFUSED_ADDRESS = /^(?:data|blob|javascript):/i;
const TRACKING_IMAGE = /(?:pixel|beacon|counter|analytics|tracking|track\.gif|spacer\.gif|transparent\.gif)(?:[/?_.-]|$)/i;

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

function collapse(text: string | null | undefined): string {
  return (text ?? "").replace(/\s+/g, " ").trim();
}

/** The absolute http or https address `value` denotes against `base`, or empty. */
export function resolveWebUrl(value: string | null | undefined, base: string): string {
  const trimmed = (value ?? "").trim();
  if (trimmed === "" || REFUSED_ADDRESS.test(trimmed)) return "";
  let parsed: URL;
  try {
    parsed = new URL(trimmed, base || undefined);
  } catch {
    return "";
  }
  return parsed.protocol === "http:" || parsed.protocol === "https:" ? parsed.href : "";
}

/** A leading decimal number, 0 when there is none. */
function leadingNumber(value: string | null | undefined): number {
  const number = Number.parseFloat(value ?? "");
  return Number.isFinite(number) ? number : 0;
}

const tiny = (value: number) => value > 0 && value <= 2;

export function isTrackingImage(url: string, width?: string | null, height?: string | null): boolean {
  if (TRACKING_IMAGE.test(url)) return true;
  return tiny(leadingNumber(width)) && tiny(leadingNumber(height));
}

/** The best entry of a `srcset` list: widths count as they are, densities a thousand times. */
export function bestCandidate(list: string | null | undefined): string {
  let best = "";
  let bestScore = Number.NEGATIVE_INFINITY;
  for (const entry of (list ?? "").split(",")) {
    const pieces = entry.trim().split(/\s+/);
    const address = pieces[0] ?? "";
    if (address === "") continue;
    const descriptor = pieces[1] ?? "";
    let score = 1;
    if (descriptor.endsWith("w") || descriptor.endsWith("x")) {
      const number = Number.parseFloat(descriptor.slice(0, -1));
      if (Number.isFinite(number)) score = descriptor.endsWith("x") ? number * 1000 : number;
    }
    if (score > bestScore) {
      best = address;
      bestScore = score;
    }
  }
  return best;
}

function lazyImageAddress(image: Element): string {
  for (const name of LAZY_ADDRESS_ATTRIBUTES) {
    const value = image.getAttribute(name)?.trim() ?? "";
    if (value !== "") return value;
  }
  for (const name of LAZY_CANDIDATE_ATTRIBUTES) {
    const value = bestCandidate(image.getAttribute(name));
    if (value !== "") return value;
  }
  return bestCandidate(image.getAttribute("srcset")) || (image.getAttribute("src")?.trim() ?? "");
}

/** The document's own property, past any element of the page named after it. */
function documentProperty<T>(page: Document, name: "head" | "body" | "title"): T {
  for (let prototype = Object.getPrototypeOf(page); prototype !== null; prototype = Object.getPrototypeOf(prototype)) {
    const getter = Object.getOwnPropertyDescriptor(prototype, name)?.get;
    if (getter) return getter.call(page) as T;
  }
  throw new TypeError(`a document without ${name}`);
}

/** The page's elements that match, found by the document's own method. */
function pageElements(page: Document, selectors: string): Element[] {
  return Array.from(Document.prototype.querySelectorAll.call(page, selectors));
}

let cleanForm: HTMLFormElement | null = null;

/**
 * Removes every `name` and `id` that would stand in for a property of a document or of a form,
 * before anything walks the page or serialises it (DOMPurify does the same to what it sanitises).
 * The names are looked up on a form of a document of our own, which no page element names.
 */
function dropShadowingNames(page: Document): void {
  cleanForm ??= document.implementation.createHTMLDocument("").createElement("form");
  const form = cleanForm;
  const clean = form.ownerDocument;
  for (const element of pageElements(page, "[name], [id]")) {
    for (const attribute of ["name", "id"]) {
      const value = Element.prototype.getAttribute.call(element, attribute);
      if (value !== null && (value in clean || value in form)) Element.prototype.removeAttribute.call(element, attribute);
    }
  }
}

/**
 * Removes the page's scripts and stylesheets, which Readability removes before it reads anything,
 * so that they are neither serialised nor parsed again: on many pages they are most of the bytes.
 * Structured data (a script of the type "application/ld+json") stays: Readability reads its
 * metadata first.
 */
function dropScriptsAndStyles(page: Document): void {
  for (const element of pageElements(page, "script, style")) {
    if (element.localName === "script" && Element.prototype.getAttribute.call(element, "type") === "application/ld+json")
      continue;
    Element.prototype.remove.call(element);
  }
}

/** Gives every image of a parsed page its real address, and removes those that have none or track. */
export function fixLazyImages(document: Document, base: string): void {
  for (const image of pageElements(document, "img")) {
    const address = resolveWebUrl(lazyImageAddress(image), base);
    if (address === "" || isTrackingImage(address, image.getAttribute("width"), image.getAttribute("height"))) {
      image.remove();
      continue;
    }
    image.setAttribute("src", address);
    for (const name of ["srcset", "sizes", ...LAZY_ADDRESS_ATTRIBUTES, ...LAZY_CANDIDATE_ATTRIBUTES]) image.removeAttribute(name);
  }
}

export function metaHeroImage(document: Document, base: string): string {
  // One walk over a page of megabytes, not one for each of the four tags.
  const candidates = pageElements(document, HERO_META_SELECTORS.join(", "));
  for (const selector of HERO_META_SELECTORS) {
    const address = resolveWebUrl(candidates.find((meta) => meta.matches(selector))?.getAttribute("content"), base);
    if (address !== "" && !isTrackingImage(address)) return address;
  }
  return "";
}

/** Whether a UTF-16 code unit is white space as `\s` of a regular expression has it. */
function isWhiteSpace(code: number): boolean {
  if (code <= 0x20) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

/**
 * The length `text` has once its runs of white space are each one blank and its ends trimmed, with
 * every tag (a "<" up to the next ">") read as white space too when `tags` is set. It is counted
 * without building that text (a copy's text and a page run to megabytes) and given up as soon as it
 * is above `limit`.
 */
function collapsedCount(text: string, tags: boolean, limit: number): number {
  let count = 0;
  let sawText = false;
  let pendingSpace = false;
  for (let index = 0; index < text.length; index += 1) {
    const code = text.charCodeAt(index);
    if (tags && code === 0x3c) {
      const end = text.indexOf(">", index + 1);
      if (end >= 0) {
        pendingSpace = sawText;
        index = end;
        continue;
      }
    }
    if (isWhiteSpace(code)) {
      pendingSpace = sawText;
      continue;
    }
    count += pendingSpace ? 2 : 1;
    pendingSpace = false;
    sawText = true;
    if (count > limit) break;
  }
  return count;
}

/** The length of `text` with its white space collapsed and its ends trimmed. */
export function collapsedLength(text: string | null | undefined): number {
  return collapsedCount(text ?? "", false, Number.POSITIVE_INFINITY);
}

/**
 * Whether the page's text (tags blanked, white space collapsed, trimmed) is longer than the
 * limit: a real article page passes the limit within its first few kilobytes, so a page of
 * megabytes is not copied and lower-cased whole only to be refused.
 */
function textLongerThan(html: string, limit: number): boolean {
  return collapsedCount(html, true, limit) > limit;
}

export function isBrowserVerificationPage(html: string): boolean {
  if (textLongerThan(html, VERIFICATION_TEXT_LIMIT)) return false;
  const text = html
    .replace(/<[^>]*>/g, " ")
    .replace(/\s+/g, " ")
    .trim()
    .toLocaleLowerCase();
  if (text.length > VERIFICATION_TEXT_LIMIT) return false;
  return VERIFICATION_PHRASES.some((phrase) => text.includes(phrase));
}

export function minimumReaderTextLength(feedTextLength: number): number {
  return Math.min(500, Math.max(180, Math.floor(feedTextLength * 0.35)));
}

/** A `main` element of an inert document holding the markup. */
function inertMain(html: string): HTMLElement {
  const main = document.implementation.createHTMLDocument("").createElement("main");
  main.innerHTML = html;
  return main;
}

export function insertHeroImage(html: string, heroUrl: string, title: string): string {
  if (heroUrl === "") return html;
  const main = inertMain(html);
  if (main.querySelector("img")) return html;
  const owner = main.ownerDocument;
  const figure = owner.createElement("figure");
  const image = owner.createElement("img");
  image.setAttribute("src", heroUrl);
  image.setAttribute("alt", title);
  figure.append(image);
  main.insertBefore(figure, main.firstChild);
  return main.innerHTML;
}

/** Removes an image, or its figure when the image is all the figure holds. */
function removeImage(image: Element): void {
  const figure = image.closest("figure");
  if (figure && figure.children.length === 1) figure.remove();
  else image.remove();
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

/** The feed's own text of an article as the acceptance test measures it. */
export function feedTextOf(excerpt: string, content: string): string {
  return `${excerpt}\n\n${content}`;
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
