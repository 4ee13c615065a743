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

// The lower-cased texts of a library's article list by position, so that a search over the whole
// list reads each text from an array instead of looking every record up in the table above.
// Kept with the list record, which is replaced whenever an article changes; the texts themselves
// are shared with the table, so a new list costs one pointer per article, not one text.
const listTexts: Record<Locale, WeakMap<readonly object[], string[]>> = { ru: new WeakMap(), en: new WeakMap() };

/** The lower-cased text of each article of a library's list, in list order; made once per list. */
export function searchTexts(
  articles: readonly Pick<Article, "title" | "excerpt" | "content">[],
  locale: Locale,
): readonly string[] {
  const cache = listTexts[locale];
  let texts = cache.get(articles);
  if (texts === undefined || texts.length < articles.length) {
    texts ??= [];
    for (let index = texts.length; index < articles.length; index += 1) texts.push(articleText(articles[index]!, locale));
    cache.set(articles, texts);
  }
  return texts;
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
  const cache = listTexts[locale];
  let cancel = (): void => undefined;
  const work = (): void => {
    const until = clock.elapsed() + SLICE_MS;
    let texts = cache.get(articles);
    if (texts === undefined) {
      for (const feed of feeds) feedText(feed, locale);
      cache.set(articles, (texts = []));
    }
    while (texts.length < articles.length) {
      texts.push(articleText(articles[texts.length]!, locale));
      if ((texts.length & 63) === 0 && clock.elapsed() >= until) break;
    }
    if (texts.length < articles.length) cancel = schedule(work);
  };
  cancel = schedule(work);
  return () => cancel();
}

function later(run: () => void): () => void {
  const timer = setTimeout(run, 0);
  return () => clearTimeout(timer);
}

/** What a query needs of one feed: whether its name holds the query, and the joins it can end. */
interface FeedPart {
  readonly inName: boolean;
  /**
   * The query's beginnings that, ending an article's text, complete the query across the space
   * before this feed's name: for each space of the query whose rest begins the name.
   */
  readonly endings: readonly string[];
}

/**
 * The test with an already normalised, non-empty query, made once for a whole list: the article's
 * text joined by a space to its feed's name holds the query exactly when the text holds it, the
 * name holds it, or the query runs across that space, its part before one of its spaces ending
 * the text and its part after beginning the name. The name's part is worked out once per feed,
 * so that no article's text is copied or joined on a key press.
 */
export function queryMatcher(query: string, locale: Locale): (text: string, feed: Pick<Feed, "name"> | undefined) => boolean {
  const spaces: number[] = [];
  for (let at = query.indexOf(" "); at >= 0; at = query.indexOf(" ", at + 1)) spaces.push(at);
  const parts = new Map<Pick<Feed, "name"> | undefined, FeedPart>();
  const partOf = (feed: Pick<Feed, "name"> | undefined): FeedPart => {
    let part = parts.get(feed);
    if (part === undefined) {
      const name = feed ? feedText(feed, locale) : "";
      const endings = spaces.filter((at) => name.startsWith(query.slice(at + 1))).map((at) => query.slice(0, at));
      parts.set(feed, (part = { inName: name.includes(query), endings }));
    }
    return part;
  };
  return (text, feed) => {
    if (text.includes(query)) return true;
    const part = partOf(feed);
    if (part.inName) return true;
    for (const ending of part.endings) if (text.endsWith(ending)) return true;
    return false;
  };
}

/** The test with an already normalised query, for one article. */
export function matchesQuery(
  article: Pick<Article, "title" | "excerpt" | "content">,
  feed: Pick<Feed, "name"> | undefined,
  query: string,
  locale: Locale,
): boolean {
  if (query === "") return true;
  return queryMatcher(query, locale)(articleText(article, locale), feed);
}
