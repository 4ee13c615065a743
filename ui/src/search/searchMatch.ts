// The search box's test: the text must occur in the article's loaded texts or its feed's name.

import type { Article, Feed, Locale } from "../library/records";
import { localeTag } from "../texts/translate";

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

/** The test with an already normalised query, for filtering a whole list. */
export function matchesQuery(
  article: Pick<Article, "title" | "excerpt" | "content">,
  feed: Pick<Feed, "name"> | undefined,
  query: string,
  locale: Locale,
): boolean {
  if (query === "") return true;
  const text = lowerOf(article, () => `${article.title} ${article.excerpt} ${article.content}`, locale);
  if (text.includes(query)) return true;
  // Only a text that reaches into the feed's name needs the joined form.
  const name = feed ? lowerOf(feed, () => feed.name, locale) : "";
  return `${text} ${name}`.includes(query);
}
