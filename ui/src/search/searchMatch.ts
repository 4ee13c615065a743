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

/** The test with an already normalised query, for filtering a whole list. */
export function matchesQuery(
  article: Pick<Article, "title" | "excerpt" | "content">,
  feed: Pick<Feed, "name"> | undefined,
  query: string,
  locale: Locale,
): boolean {
  if (query === "") return true;
  const haystack = `${article.title} ${article.excerpt} ${article.content} ${feed?.name ?? ""}`;
  return haystack.toLocaleLowerCase(localeTag(locale)).includes(query);
}
