// Story clustering: which articles of different feeds, published within a day of each other,
// tell one story. Words are compared as TF-IDF vectors of titles and summaries, with event cues,
// shared numbers and closeness in time folded into one pair score; only articles sharing a rare
// word are compared at all; a union-find joins pairs that score high enough but never puts two
// articles of one feed together. The work is bounded by article, candidate and comparison counts
// and by a wall-time budget, so a slow machine gets fewer clusters rather than a stuck worker.

import {
  EXCERPT_CHARACTERS,
  KEEP_WORDS,
  cueBit,
  findEventCues,
  firstCharacters,
  titleNumbers,
  tokenizeText,
} from "./textFeatures";
import type { CueSet } from "./textFeatures";
import { fnv1aBase36 } from "./fnv1a";
import { everyArticleAlone, singleEntry, sortNewestFirst, timestampOf } from "./storyPlan";
import type { ClusterEntry, ClusteringArticle, PlanEntry, StoryPlan } from "./storyPlan";

export const TIME_WINDOW_MS = 1440 * 60 * 1000;
export const EDGE_THRESHOLD = 0.55;
export const MAX_ARTICLES = 5000;
export const TIME_BUDGET_MS = 750;
export const MAX_COMPARISONS = 25_000;
const MAX_CANDIDATES = 40;
const MAX_LISTED_PER_KEY = 40;
const MAX_KEYS = 24;
const FALLBACK_KEYS = 4;
const EXCHANGE = cueBit("exchange");

export type Vector = ReadonlyMap<string, number>;

export interface ArticleFeatures {
  readonly article: ClusteringArticle;
  readonly timestamp: number;
  readonly titleTokens: readonly string[];
  readonly titleSet: ReadonlySet<string>;
  readonly normalizedTitle: string;
  readonly summaryTokens: readonly string[];
  readonly cues: CueSet;
  readonly numbers: ReadonlySet<string>;
  titleVector: Vector;
  titleNorm: number;
  summaryVector: Vector;
  summaryNorm: number;
  keys: readonly string[];
}

/** Document frequencies of one window, with its size. */
export interface Corpus {
  readonly size: number;
  readonly frequency: ReadonlyMap<string, number>;
}

/** Everything of an article that needs no other article. */
export function articleFeatures(article: ClusteringArticle): ArticleFeatures {
  const excerpt = firstCharacters(article.excerpt, EXCERPT_CHARACTERS);
  const titleTokens = tokenizeText(article.title);
  return {
    article,
    timestamp: timestampOf(article.publishedAt),
    titleTokens,
    titleSet: new Set(titleTokens),
    normalizedTitle: titleTokens.join(" "),
    summaryTokens: titleTokens.concat(tokenizeText(excerpt)),
    cues: findEventCues(`${article.title} ${excerpt}`),
    numbers: titleNumbers(article.title),
    titleVector: new Map(),
    titleNorm: 0,
    summaryVector: new Map(),
    summaryNorm: 0,
    keys: [],
  };
}

export function documentFrequencies(features: readonly ArticleFeatures[]): Corpus {
  const frequency = new Map<string, number>();
  for (const entry of features) {
    for (const token of new Set(entry.summaryTokens)) frequency.set(token, (frequency.get(token) ?? 0) + 1);
  }
  return { size: features.length, frequency };
}

function inverseFrequency(corpus: Corpus, token: string): number {
  return 1 + Math.log((corpus.size + 1) / ((corpus.frequency.get(token) ?? 0) + 1));
}

export function tfidfVector(tokens: readonly string[], corpus: Corpus): Map<string, number> {
  const counts = new Map<string, number>();
  for (const token of tokens) counts.set(token, (counts.get(token) ?? 0) + 1);
  const vector = new Map<string, number>();
  for (const [token, count] of counts) vector.set(token, (1 + Math.log(count)) * inverseFrequency(corpus, token));
  return vector;
}

export function squaredLength(vector: Vector): number {
  let sum = 0;
  for (const weight of vector.values()) sum += weight * weight;
  return sum;
}

/** The cosine of two vectors; the squared lengths may be given when already known. */
export function cosineSimilarity(a: Vector, b: Vector, aSquared = squaredLength(a), bSquared = squaredLength(b)): number {
  if (a.size === 0 || b.size === 0) return 0;
  const [small, large] = a.size <= b.size ? [a, b] : [b, a];
  let dot = 0;
  for (const [token, weight] of small) {
    const other = large.get(token);
    if (other !== undefined) dot += weight * other;
  }
  return dot / Math.sqrt(aSquared * bSquared);
}

export function weightedOverlap(a: ReadonlySet<string>, b: ReadonlySet<string>, corpus: Corpus): number {
  let both = 0;
  let either = 0;
  for (const token of a) {
    const weight = inverseFrequency(corpus, token);
    either += weight;
    if (b.has(token)) both += weight;
  }
  for (const token of b) if (!a.has(token)) either += inverseFrequency(corpus, token);
  return either === 0 ? 0 : both / either;
}

export function rareLimit(size: number): number {
  return Math.max(12, Math.ceil(0.08 * size));
}

/** Distinct tokens, rarest first, then longest first; ties keep their first-occurrence order. */
function byRarity(tokens: readonly string[], corpus: Corpus): string[] {
  const distinct = [...new Set(tokens)];
  const frequency = (token: string) => corpus.frequency.get(token) ?? 0;
  return distinct.sort((a, b) => frequency(a) - frequency(b) || b.length - a.length);
}

/** The rare words under which an article is listed and through which it finds candidates. */
export function candidateKeys(titleTokens: readonly string[], summaryTokens: readonly string[], corpus: Corpus): string[] {
  const limit = rareLimit(corpus.size);
  const rare = (token: string) => KEEP_WORDS.has(token) || (corpus.frequency.get(token) ?? 0) <= limit;
  const keys = byRarity(titleTokens, corpus).filter(rare);
  const fromTitle = new Set(keys);
  for (const token of byRarity(summaryTokens, corpus)) if (rare(token) && !fromTitle.has(token)) keys.push(token);
  if (keys.length === 0) return byRarity(titleTokens.concat(summaryTokens), corpus).slice(0, FALLBACK_KEYS);
  return keys.slice(0, MAX_KEYS);
}

function completeFeatures(entry: ArticleFeatures, corpus: Corpus): void {
  entry.titleVector = tfidfVector(entry.titleTokens, corpus);
  entry.titleNorm = squaredLength(entry.titleVector);
  entry.summaryVector = tfidfVector(entry.summaryTokens, corpus);
  entry.summaryNorm = squaredLength(entry.summaryVector);
  entry.keys = candidateKeys(entry.titleTokens, entry.summaryTokens, corpus);
}

/** Computes the features of a window of articles, as `clusterArticles` does. */
export function windowFeatures(articles: readonly ClusteringArticle[]): { features: ArticleFeatures[]; corpus: Corpus } {
  const features = articles.map(articleFeatures);
  const corpus = documentFrequencies(features);
  for (const entry of features) completeFeatures(entry, corpus);
  return { features, corpus };
}

function sharesAny(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  const [small, large] = a.size <= b.size ? [a, b] : [b, a];
  for (const item of small) if (large.has(item)) return true;
  return false;
}

function sharedCount(a: ReadonlySet<string>, b: ReadonlySet<string>): number {
  const [small, large] = a.size <= b.size ? [a, b] : [b, a];
  let count = 0;
  for (const item of small) if (large.has(item)) count += 1;
  return count;
}

/** How likely two articles tell one story, from 0 to 1; 0 for articles that must never join. */
export function pairScore(a: ArticleFeatures, b: ArticleFeatures, corpus: Corpus): number {
  if (a.article.feedId === b.article.feedId) return 0;
  const distance = Math.abs(a.timestamp - b.timestamp);
  if (!Number.isFinite(distance) || distance > TIME_WINDOW_MS) return 0;
  if (a.cues !== 0 && b.cues !== 0 && (a.cues & b.cues) === 0) return 0;
  const shared = sharedCount(a.titleSet, b.titleSet);
  const title = cosineSimilarity(a.titleVector, b.titleVector, a.titleNorm, b.titleNorm);
  const summary = cosineSimilarity(a.summaryVector, b.summaryVector, a.summaryNorm, b.summaryNorm);
  const cue = (a.cues & b.cues) !== 0;
  if (shared < 2 && title < 0.58 && summary < 0.6 && !(cue && summary >= 0.38)) return 0;
  const overlap = weightedOverlap(a.titleSet, b.titleSet, corpus);
  const closeness = 1 - distance / TIME_WINDOW_MS;
  let value = 0.48 * title + 0.25 * summary + 0.17 * overlap + 0.1 * closeness;
  if (cue) value += 0.11;
  if (shared >= 3) value += 0.08;
  const sharedNumber = sharesAny(a.numbers, b.numbers);
  if (sharedNumber) value += 0.04;
  if (a.normalizedTitle === b.normalizedTitle) value += 0.16;
  if (a.numbers.size > 0 && b.numbers.size > 0 && !sharedNumber) {
    value *= (a.cues & EXCHANGE) !== 0 && (b.cues & EXCHANGE) !== 0 ? 0.62 : 0.82;
  }
  return Math.min(1, value);
}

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
    if (sharesAny(this.feeds[left]!, this.feeds[right]!)) return;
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

  const features = windowed.map(articleFeatures);
  if (overBudget()) return everyArticleAlone(articles);
  const corpus = documentFrequencies(features);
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
  const listed = new Map<string, number[]>();
  const edges: Edge[] = [];
  let comparisons = 0;
  for (let index = 0; index < features.length; index += 1) {
    if (overBudget()) break;
    const entry = features[index]!;
    const candidates = new Set<number>();
    collect: for (const key of entry.keys) {
      for (const candidate of listed.get(key) ?? []) {
        if (candidates.size >= MAX_CANDIDATES) break collect;
        candidates.add(candidate);
      }
    }
    for (const candidate of candidates) {
      if (comparisons >= MAX_COMPARISONS) break;
      comparisons += 1;
      const score = pairScore(features[candidate]!, entry, corpus);
      if (score >= EDGE_THRESHOLD) edges.push({ left: candidate, right: index, score });
    }
    for (const key of entry.keys) {
      const list = listed.get(key);
      if (!list) listed.set(key, [index]);
      else if (list.length < MAX_LISTED_PER_KEY) list.push(index);
    }
  }
  return edges;
}
