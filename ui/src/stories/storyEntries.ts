// From the clustering plan to what the article list draws: the plan in use while a newer one is
// computed, and the plan applied to the articles that the selection, search and date filter let
// through (a cluster with one visible member is listed as that article alone).

import type { Article } from "../library/records";
import { everyArticleAlone, singleEntry, sortNewestFirst, timestampOf } from "./storyPlan";
import type { StoryPlan } from "./storyPlan";

export interface StoredPlan {
  readonly signature: string;
  readonly plan: StoryPlan;
}

export const NO_STORED_PLAN: StoredPlan = { signature: "", plan: [] };

export interface SingleListEntry {
  readonly kind: "article";
  readonly id: string;
  readonly article: Article;
}

export interface ClusterListEntry {
  readonly kind: "cluster";
  readonly id: string;
  readonly lead: Article;
  /** The visible members, newest first. */
  readonly members: readonly Article[];
  readonly confidence: number;
  readonly newestPublishedAt: string;
}

export type ListEntry = SingleListEntry | ClusterListEntry;

/**
 * The plan the list uses: the stored one while it is current or holds anything, so that the last
 * grouping stays until a newer job answers; every article it does not cover follows alone.
 */
export function planShown(stored: StoredPlan, signature: string, articles: readonly Article[]): StoryPlan {
  const base = stored.signature === signature || stored.plan.length > 0 ? stored.plan : everyArticleAlone(articles);
  const covered = new Set<string>();
  for (const entry of base) for (const id of entry.articleIds) covered.add(id);
  const missing = articles.filter((article) => !covered.has(article.id));
  return missing.length === 0 ? base : [...base, ...missing.map((article) => singleEntry(article.id))];
}

export function entryDate(entry: ListEntry): string {
  return entry.kind === "cluster" ? entry.newestPublishedAt : entry.article.publishedAt;
}

export function entryArticles(entry: ListEntry): readonly Article[] {
  return entry.kind === "cluster" ? entry.members : [entry.article];
}

export function singleEntries(articles: readonly Article[]): SingleListEntry[] {
  return articles.map((article) => ({ kind: "article", id: article.id, article }));
}

/** The plan's entries over the visible articles, newest first; entries of one date keep their order. */
export function applyStoryPlan(plan: StoryPlan, visible: readonly Article[]): ListEntry[] {
  const byId = new Map(visible.map((article) => [article.id, article]));
  const entries: ListEntry[] = [];
  for (const entry of plan) {
    const members: Article[] = [];
    for (const id of entry.articleIds) {
      const article = byId.get(id);
      if (article) members.push(article);
    }
    if (members.length === 0) continue;
    if (entry.kind === "article" || members.length === 1) {
      entries.push({ kind: "article", id: members[0]!.id, article: members[0]! });
      continue;
    }
    sortNewestFirst(members, (article) => timestampOf(article.publishedAt));
    entries.push({
      kind: "cluster",
      id: entry.id,
      lead: members.find((article) => article.id === entry.leadId) ?? members[0]!,
      members,
      confidence: entry.confidence,
      newestPublishedAt: members[0]!.publishedAt,
    });
  }
  return sortNewestFirst(entries, (entry) => timestampOf(entryDate(entry)));
}
