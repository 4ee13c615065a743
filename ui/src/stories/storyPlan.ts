// The plan that story clustering answers: every article of a job stands in exactly one entry,
// alone or in a cluster of articles of different feeds about one story.

export interface ClusteringArticle {
  readonly id: string;
  readonly feedId: string;
  readonly title: string;
  readonly excerpt: string;
  readonly publishedAt: string;
}

export interface SingleArticleEntry {
  readonly kind: "article";
  readonly id: string;
  readonly articleIds: readonly [string];
}

export interface ClusterEntry {
  readonly kind: "cluster";
  readonly id: string;
  readonly leadId: string;
  /** Two or more, newest first. */
  readonly articleIds: readonly string[];
  /** 55 to 100. */
  readonly confidence: number;
  readonly newestPublishedAt: string;
}

export type PlanEntry = SingleArticleEntry | ClusterEntry;
export type StoryPlan = readonly PlanEntry[];

export function singleEntry(id: string): SingleArticleEntry {
  return { kind: "article", id, articleIds: [id] };
}

export function everyArticleAlone(articles: readonly { readonly id: string }[]): SingleArticleEntry[] {
  return articles.map((article) => singleEntry(article.id));
}

/** A `publishedAt` as milliseconds; 0 when it does not parse. */
export function timestampOf(publishedAt: string): number {
  const millis = Date.parse(publishedAt);
  return Number.isNaN(millis) ? 0 : millis;
}

/** Sorts newest first in place; entries with equal dates keep their order (the sort is stable). */
export function sortNewestFirst<T>(items: T[], dateOf: (item: T) => number): T[] {
  const dated = items.map((item, index) => ({ item, index, date: dateOf(item) }));
  dated.sort((a, b) => b.date - a.date || a.index - b.index);
  dated.forEach((entry, index) => (items[index] = entry.item));
  return items;
}
