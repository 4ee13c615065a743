// Story clustering written the plain way, for tests only: tokens as texts, vectors and counts in
// maps, candidates in a set, groups as sets of feeds and lists of scores, every step in the order
// the method states it. The fast `clusterArticles` must give the same plans.

import {
  EXCERPT_CHARACTERS,
  KEEP_WORDS,
  cueBit,
  findEventCues,
  firstCharacters,
  titleNumbers,
  tokenizeText,
} from "./textFeatures";
import { fnv1aBase36 } from "./fnv1a";
import { everyArticleAlone, singleEntry, timestampOf } from "./storyPlan";
import type { ClusteringArticle, PlanEntry, StoryPlan } from "./storyPlan";

const DAY = 86_400_000;

export interface PlainFeatures {
  readonly article: ClusteringArticle;
  readonly timestamp: number;
  readonly titleTokens: readonly string[];
  readonly normalizedTitle: string;
  readonly summaryTokens: readonly string[];
  readonly cues: number;
  readonly numbers: ReadonlySet<string>;
  titleVector: Map<string, number>;
  summaryVector: Map<string, number>;
  keys: string[];
}

export interface PlainCorpus {
  readonly size: number;
  readonly frequency: ReadonlyMap<string, number>;
}

const idfOf = (token: string, corpus: PlainCorpus) => 1 + Math.log((corpus.size + 1) / ((corpus.frequency.get(token) ?? 0) + 1));

function plainArticleFeatures(article: ClusteringArticle): PlainFeatures {
  const excerpt = firstCharacters(article.excerpt, EXCERPT_CHARACTERS);
  const titleTokens = tokenizeText(article.title);
  return {
    article,
    timestamp: timestampOf(article.publishedAt),
    titleTokens,
    normalizedTitle: titleTokens.join(" "),
    summaryTokens: [...titleTokens, ...tokenizeText(excerpt)],
    cues: findEventCues(`${article.title} ${excerpt}`),
    numbers: titleNumbers(article.title),
    titleVector: new Map(),
    summaryVector: new Map(),
    keys: [],
  };
}

function plainVector(tokens: readonly string[], corpus: PlainCorpus): Map<string, number> {
  const counts = new Map<string, number>();
  for (const token of tokens) counts.set(token, (counts.get(token) ?? 0) + 1);
  const vector = new Map<string, number>();
  for (const [token, count] of counts) vector.set(token, (1 + Math.log(count)) * idfOf(token, corpus));
  return vector;
}

function plainKeys(title: readonly string[], summary: readonly string[], corpus: PlainCorpus): string[] {
  const limit = Math.max(12, Math.ceil(0.08 * corpus.size));
  const df = (token: string) => corpus.frequency.get(token) ?? 0;
  const ordered = (tokens: readonly string[]) => [...new Set(tokens)].sort((a, b) => df(a) - df(b) || b.length - a.length);
  const rare = (token: string) => KEEP_WORDS.has(token) || df(token) <= limit;
  const rareTitle = ordered(title).filter(rare);
  const keys = [...rareTitle, ...ordered(summary).filter((token) => rare(token) && !rareTitle.includes(token))];
  if (keys.length === 0) return ordered([...title, ...summary]).slice(0, 4);
  return keys.slice(0, 24);
}

/** The features of a window, in its order, and its document frequencies. */
export function plainWindowFeatures(window: readonly ClusteringArticle[]): {
  features: PlainFeatures[];
  corpus: PlainCorpus;
} {
  const features = window.map(plainArticleFeatures);
  const frequency = new Map<string, number>();
  for (const entry of features)
    for (const token of new Set(entry.summaryTokens)) frequency.set(token, (frequency.get(token) ?? 0) + 1);
  const corpus = { size: features.length, frequency };
  for (const entry of features) {
    entry.titleVector = plainVector(entry.titleTokens, corpus);
    entry.summaryVector = plainVector(entry.summaryTokens, corpus);
    entry.keys = plainKeys(entry.titleTokens, entry.summaryTokens, corpus);
  }
  return { features, corpus };
}

function cosine(a: Map<string, number>, b: Map<string, number>): number {
  if (a.size === 0 || b.size === 0) return 0;
  let dot = 0;
  for (const [token, weight] of a) dot += weight * (b.get(token) ?? 0);
  const squared = (vector: Map<string, number>) => [...vector.values()].reduce((sum, weight) => sum + weight * weight, 0);
  return dot / Math.sqrt(squared(a) * squared(b));
}

function overlap(a: readonly string[], b: readonly string[], corpus: PlainCorpus): number {
  const left = new Set(a);
  const right = new Set(b);
  let both = 0;
  let either = 0;
  for (const token of new Set([...left, ...right])) {
    const idf = idfOf(token, corpus);
    either += idf;
    if (left.has(token) && right.has(token)) both += idf;
  }
  return either === 0 ? 0 : both / either;
}

export function plainPairScore(a: PlainFeatures, b: PlainFeatures, corpus: PlainCorpus): number {
  if (a.article.feedId === b.article.feedId) return 0;
  const distance = Math.abs(a.timestamp - b.timestamp);
  if (!Number.isFinite(distance) || distance > DAY) return 0;
  if (a.cues !== 0 && b.cues !== 0 && (a.cues & b.cues) === 0) return 0;
  const shared = [...new Set(a.titleTokens)].filter((token) => b.titleTokens.includes(token)).length;
  const title = cosine(a.titleVector, b.titleVector);
  const summary = cosine(a.summaryVector, b.summaryVector);
  const cue = (a.cues & b.cues) !== 0;
  if (shared < 2 && title < 0.58 && summary < 0.6 && !(cue && summary >= 0.38)) return 0;
  let value = 0.48 * title + 0.25 * summary + 0.17 * overlap(a.titleTokens, b.titleTokens, corpus) + 0.1 * (1 - distance / DAY);
  if (cue) value += 0.11;
  if (shared >= 3) value += 0.08;
  const sharedNumber = [...a.numbers].some((number) => b.numbers.has(number));
  if (sharedNumber) value += 0.04;
  if (a.normalizedTitle === b.normalizedTitle) value += 0.16;
  if (a.numbers.size > 0 && b.numbers.size > 0 && !sharedNumber) {
    const exchange = cueBit("exchange");
    value *= (a.cues & exchange) !== 0 && (b.cues & exchange) !== 0 ? 0.62 : 0.82;
  }
  return Math.min(1, value);
}

const newestThenId = (a: PlainFeatures, b: PlainFeatures) =>
  b.timestamp - a.timestamp || a.article.id.localeCompare(b.article.id);

/** The plan of a job with a clock that never runs out. */
export function plainClusterArticles(articles: readonly ClusteringArticle[]): StoryPlan {
  const feedsOf = (list: readonly ClusteringArticle[]) => new Set(list.map((article) => article.feedId)).size;
  if (articles.length < 2 || feedsOf(articles) < 2) return everyArticleAlone(articles);
  const newest = Math.max(...articles.map((article) => timestampOf(article.publishedAt)));
  const window = articles
    .filter((article) => timestampOf(article.publishedAt) >= newest - DAY)
    .sort((a, b) => timestampOf(b.publishedAt) - timestampOf(a.publishedAt) || a.id.localeCompare(b.id))
    .slice(0, 5000);
  if (window.length < 2 || feedsOf(window) < 2) return everyArticleAlone(articles);
  const { features, corpus } = plainWindowFeatures(window);

  const index = new Map<string, number[]>();
  const edges: { left: number; right: number; score: number }[] = [];
  let comparisons = 0;
  features.forEach((entry, i) => {
    const candidates = new Set<number>();
    collect: for (const key of entry.keys) {
      for (const listed of index.get(key) ?? []) {
        if (candidates.size === 40) break collect;
        candidates.add(listed);
      }
    }
    for (const c of candidates) {
      if (comparisons === 25_000) break;
      comparisons += 1;
      const score = plainPairScore(features[c]!, entry, corpus);
      if (score >= 0.55) edges.push({ left: c, right: i, score });
    }
    for (const key of entry.keys) {
      const list = index.get(key) ?? [];
      if (list.length < 40) list.push(i);
      index.set(key, list);
    }
  });

  const parent = features.map((_, i) => i);
  const feeds = features.map((entry) => new Set([entry.article.feedId]));
  const scores: number[][] = features.map(() => []);
  const root = (i: number): number => {
    while (parent[i] !== i) {
      parent[i] = parent[parent[i]!]!;
      i = parent[i]!;
    }
    return i;
  };
  edges.sort((a, b) => b.score - a.score || a.left - b.left || a.right - b.right);
  for (const edge of edges) {
    const a = root(edge.left);
    const b = root(edge.right);
    if (a === b) scores[a]!.push(edge.score);
    else if (![...feeds[a]!].some((feed) => feeds[b]!.has(feed))) {
      const [keep, attached] = a < b ? [a, b] : [b, a];
      parent[attached] = keep;
      for (const feed of feeds[attached]!) feeds[keep]!.add(feed);
      scores[keep]!.push(...scores[attached]!, edge.score);
    }
  }

  const groups = new Map<number, PlainFeatures[]>();
  features.forEach((entry, i) => groups.set(root(i), [...(groups.get(root(i)) ?? []), entry]));
  const entries: { entry: PlanEntry; date: number }[] = [];
  for (const [groupRoot, members] of groups) {
    if (members.length === 1) {
      entries.push({ entry: singleEntry(members[0]!.article.id), date: members[0]!.timestamp });
      continue;
    }
    const byDate = [...members].sort(newestThenId);
    const weight = (article: ClusteringArticle) =>
      Math.min(article.excerpt.length, 800) * 2 + Math.min(article.title.length, 400);
    const lead = byDate.reduce((best, member) => (weight(member.article) > weight(best.article) ? member : best));
    const earliest = [...members].sort((a, b) => a.timestamp - b.timestamp || a.article.id.localeCompare(b.article.id))[0]!;
    const recorded = scores[groupRoot]!;
    const mean = recorded.length === 0 ? 0.55 : recorded.reduce((sum, score) => sum + score, 0) / recorded.length;
    const entry: PlanEntry = {
      kind: "cluster",
      id: `story:${fnv1aBase36(earliest.article.id)}`,
      leadId: lead.article.id,
      articleIds: byDate.map((member) => member.article.id),
      confidence: Math.max(55, Math.round(100 * mean)),
      newestPublishedAt: byDate[0]!.article.publishedAt,
    };
    entries.push({ entry, date: timestampOf(entry.newestPublishedAt) });
  }
  for (const article of articles) {
    if (!window.includes(article)) entries.push({ entry: singleEntry(article.id), date: timestampOf(article.publishedAt) });
  }
  return entries
    .map((item, order) => ({ ...item, order }))
    .sort((a, b) => b.date - a.date || a.order - b.order)
    .map((item) => item.entry);
}
