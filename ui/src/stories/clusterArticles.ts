// Story clustering: which articles of different feeds, published within a day of each other,
// tell one story. Words are compared as TF-IDF vectors of titles and summaries, with event cues,
// shared numbers and closeness in time folded into one pair score; only articles sharing a rare
// word are compared at all; a union-find joins pairs that score high enough but never puts two
// articles of one feed together. The work is bounded by article, candidate and comparison counts
// and by a wall-time budget, so a slow machine gets fewer clusters rather than a stuck worker.

import { EXCERPT_CHARACTERS } from "./textFeatures";
import {
  CountingSpace,
  TIME_WINDOW_MS,
  Vocabulary,
  articleFeatures,
  completeFeatures,
  documentFrequencies,
  pairScore,
} from "./storyFeatures";
import type { ArticleFeatures, Corpus } from "./storyFeatures";
import { fnv1aBase36 } from "./fnv1a";
import { everyArticleAlone, singleEntry, sortNewestFirst, timestampOf } from "./storyPlan";
import type { ClusterEntry, ClusteringArticle, PlanEntry, StoryPlan } from "./storyPlan";

export { TIME_WINDOW_MS };
export const EDGE_THRESHOLD = 0.55;
export const MAX_ARTICLES = 5000;
export const TIME_BUDGET_MS = 750;
export const MAX_COMPARISONS = 25_000;
const MAX_CANDIDATES = 40;
const MAX_LISTED_PER_KEY = 40;

interface Edge {
  readonly left: number;
  readonly right: number;
  readonly score: number;
}

const compareIds = (a: string, b: string): number => a.localeCompare(b);

/** Newest first, ties by id. */
function byTimeThenId(a: ArticleFeatures, b: ArticleFeatures): number {
  return b.timestamp - a.timestamp || compareIds(a.article.id, b.article.id);
}

/** Union-find over window numbers; each group knows its feeds and the scores that made it. */
class StoryGroups {
  private readonly parent: number[];
  private readonly feeds: Set<string>[];
  private readonly scores: number[][];

  constructor(feedIds: readonly string[]) {
    this.parent = feedIds.map((_, index) => index);
    this.feeds = feedIds.map((feedId) => new Set([feedId]));
    this.scores = feedIds.map(() => []);
  }

  root(index: number): number {
    let at = index;
    while (this.parent[at] !== at) {
      this.parent[at] = this.parent[this.parent[at]!]!;
      at = this.parent[at]!;
    }
    return at;
  }

  join(edge: Edge): void {
    const left = this.root(edge.left);
    const right = this.root(edge.right);
    if (left === right) {
      this.scores[left]!.push(edge.score);
      return;
    }
    if ([...this.feeds[left]!].some((feedId) => this.feeds[right]!.has(feedId))) return;
    const [keep, attached] = left < right ? [left, right] : [right, left];
    this.parent[attached] = keep;
    for (const feedId of this.feeds[attached]!) this.feeds[keep]!.add(feedId);
    this.scores[keep]!.push(...this.scores[attached]!, edge.score);
    this.feeds[attached] = new Set();
    this.scores[attached] = [];
  }

  scoresOf(root: number): readonly number[] {
    return this.scores[root]!;
  }
}

function leadWeight(article: ClusteringArticle): number {
  return Math.min(article.excerpt.length, EXCERPT_CHARACTERS) * 2 + Math.min(article.title.length, 400);
}

function clusterEntry(members: ArticleFeatures[], scores: readonly number[]): ClusterEntry {
  const ordered = [...members].sort(byTimeThenId);
  let lead = ordered[0]!;
  for (const member of ordered) if (leadWeight(member.article) > leadWeight(lead.article)) lead = member;
  let earliest = ordered[0]!;
  for (const member of ordered) {
    const older = member.timestamp - earliest.timestamp;
    if (older < 0 || (older === 0 && compareIds(member.article.id, earliest.article.id) < 0)) earliest = member;
  }
  const mean = scores.length === 0 ? EDGE_THRESHOLD : scores.reduce((sum, score) => sum + score, 0) / scores.length;
  return {
    kind: "cluster",
    id: `story:${fnv1aBase36(earliest.article.id)}`,
    leadId: lead.article.id,
    articleIds: ordered.map((member) => member.article.id),
    confidence: Math.max(55, Math.round(100 * mean)),
    newestPublishedAt: ordered[0]!.article.publishedAt,
  };
}

/** A clock in milliseconds; injected by tests and benchmarks. */
export type Clock = () => number;

export interface ClusterOptions {
  readonly clock?: Clock;
}

function distinctFeeds(articles: readonly { readonly feedId: string }[]): number {
  return new Set(articles.map((article) => article.feedId)).size;
}

export function clusterArticles(
  articles: readonly ClusteringArticle[],
  enabled: boolean,
  options: ClusterOptions = {},
): StoryPlan {
  if (!enabled || articles.length < 2 || distinctFeeds(articles) < 2) return everyArticleAlone(articles);
  const clock = options.clock ?? (() => performance.now());
  const started = clock();
  const overBudget = () => clock() - started > TIME_BUDGET_MS;

  let newest = -Infinity;
  const all = articles.map((article, position) => {
    const timestamp = timestampOf(article.publishedAt);
    if (timestamp > newest) newest = timestamp;
    return { article, timestamp, position };
  });
  const inWindow = all
    .filter((entry) => entry.timestamp >= newest - TIME_WINDOW_MS)
    .sort((a, b) => b.timestamp - a.timestamp || compareIds(a.article.id, b.article.id))
    .slice(0, MAX_ARTICLES);
  const windowed = inWindow.map((entry) => entry.article);
  if (windowed.length < 2 || distinctFeeds(windowed) < 2) return everyArticleAlone(articles);

  const vocabulary = new Vocabulary();
  const space = new CountingSpace();
  const features = windowed.map((article) => articleFeatures(article, vocabulary, space));
  if (overBudget()) return everyArticleAlone(articles);
  const corpus = documentFrequencies(features, vocabulary);
  if (overBudget()) return everyArticleAlone(articles);
  for (const entry of features) completeFeatures(entry, corpus);
  if (overBudget()) return everyArticleAlone(articles);

  const edges = scoreCandidatePairs(features, corpus, overBudget);
  const groups = new StoryGroups(features.map((entry) => entry.article.feedId));
  edges.sort((a, b) => b.score - a.score || a.left - b.left || a.right - b.right);
  for (const edge of edges) groups.join(edge);

  const members = new Map<number, ArticleFeatures[]>();
  features.forEach((entry, index) => {
    const root = groups.root(index);
    const group = members.get(root);
    if (group) group.push(entry);
    else members.set(root, [entry]);
  });
  const dated: { readonly entry: PlanEntry; readonly date: number }[] = [];
  for (const [root, group] of members) {
    if (group.length > 1) {
      const entry = clusterEntry(group, groups.scoresOf(root));
      dated.push({ entry, date: timestampOf(entry.newestPublishedAt) });
    } else dated.push({ entry: singleEntry(group[0]!.article.id), date: group[0]!.timestamp });
  }
  const windowPositions = new Set(inWindow.map((entry) => entry.position));
  for (const entry of all) {
    if (!windowPositions.has(entry.position)) dated.push({ entry: singleEntry(entry.article.id), date: entry.timestamp });
  }
  return sortNewestFirst(dated, (item) => item.date).map((item) => item.entry);
}

/** Compares each article with the earlier ones that share a rare word with it, within the bounds. */
function scoreCandidatePairs(features: readonly ArticleFeatures[], corpus: Corpus, overBudget: () => boolean): Edge[] {
  const listed: (number[] | undefined)[] = new Array<number[] | undefined>(corpus.tokens.length);
  const edges: Edge[] = [];
  // The article whose candidates last took each article in: distinct candidates without a set.
  const takenBy = new Int32Array(features.length).fill(-1);
  const candidates: number[] = [];
  let comparisons = 0;
  for (let index = 0; index < features.length; index += 1) {
    if (overBudget()) break;
    const entry = features[index]!;
    candidates.length = 0;
    collect: for (const key of entry.keys) {
      const list = listed[key];
      if (list === undefined) continue;
      for (const candidate of list) {
        if (candidates.length >= MAX_CANDIDATES) break collect;
        if (takenBy[candidate] === index) continue;
        takenBy[candidate] = index;
        candidates.push(candidate);
      }
    }
    for (const candidate of candidates) {
      if (comparisons >= MAX_COMPARISONS) break;
      comparisons += 1;
      const score = pairScore(features[candidate]!, entry, corpus);
      if (score >= EDGE_THRESHOLD) edges.push({ left: candidate, right: index, score });
    }
    for (const key of entry.keys) {
      const list = listed[key];
      if (!list) listed[key] = [index];
      else if (list.length < MAX_LISTED_PER_KEY) list.push(index);
    }
  }
  return edges;
}
