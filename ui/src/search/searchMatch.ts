// The search box's test: the text must occur in the article's loaded texts or its feed's name.

import type { Article, Feed, Locale, Snapshot } from "../library/records";
import { localeTag } from "../texts/translate";
import type { Clock } from "../clock/clock";

export function normalizedQuery(text: string, locale: Locale): string {
  return text.trim().toLocaleLowerCase(localeTag(locale));
}

export function searchMatches(
  article: Pick<Article, "title" | "excerpt" | "content">,
  feed: Pick<Feed, "name"> | undefined,
  text: string,
  locale: Locale,
): boolean {
  const query = normalizedQuery(text, locale);
  if (query === "") return true;
  return matchesQuery(article, feed, query, locale);
}

// Records are replaced whenever they change, so a lower-cased text can be kept per record; a big
// library is then lower-cased once, not on every key press.
const lowered: Record<Locale, WeakMap<object, string>> = { ru: new WeakMap(), en: new WeakMap() };

function lowerOf(record: object, text: () => string, locale: Locale): string {
  const cache = lowered[locale];
  let value = cache.get(record);
  if (value === undefined) cache.set(record, (value = text().toLocaleLowerCase(localeTag(locale))));
  return value;
}

function articleText(article: Pick<Article, "title" | "excerpt" | "content">, locale: Locale): string {
  return lowerOf(article, () => `${article.title} ${article.excerpt} ${article.content}`, locale);
}

function feedText(feed: Pick<Feed, "name">, locale: Locale): string {
  return lowerOf(feed, () => feed.name, locale);
}

const SLICE_MS = 8;

/**
 * Lower-cases the library's texts ahead of the first search, a few milliseconds at a time between
 * the page's other work, so that the first letter typed does not wait for the whole library to be
 * lower-cased. Records already done (kept since the last library) are passed over. Answers a
 * function that stops the work, for when the library is replaced before it is done.
 */
export function prepareSearchTexts(
  library: Snapshot,
  clock: Clock,
  schedule: (run: () => void) => () => void = later,
): () => void {
  const locale = library.ui.locale;
  const { articles, feeds } = library;
  let next = 0;
  let cancel = (): void => undefined;
  const work = (): void => {
    const until = clock.elapsed() + SLICE_MS;
    if (next === 0) for (const feed of feeds) feedText(feed, locale);
    while (next < articles.length) {
      articleText(articles[next]!, locale);
      next += 1;
      if ((next & 63) === 0 && clock.elapsed() >= until) break;
    }
    if (next < articles.length) cancel = schedule(work);
  };
  cancel = schedule(work);
  return () => cancel();
}

function later(run: () => void): () => void {
  const timer = setTimeout(run, 0);
  return () => clearTimeout(timer);
}

/** The test with an already normalised query, for filtering a whole list. */
export function matchesQuery(
  article: Pick<Article, "title" | "excerpt" | "content">,
  feed: Pick<Feed, "name"> | undefined,
  query: string,
  locale: Locale,
): boolean {
  if (query === "") return true;
  const text = articleText(article, locale);
  if (text.includes(query)) return true;
  // Not inside the article's own text, so any occurrence reaches past its end into the space and
  // the feed's name: only the text's last query-length-minus-one characters can take part. Joining
  // those few to the name, rather than the whole text, keeps a miss from copying every article's
  // text on every key press.
  const name = feed ? feedText(feed, locale) : "";
  const tail = text.slice(Math.max(0, text.length - query.length + 1));
  return `${tail} ${name}`.includes(query);
}
