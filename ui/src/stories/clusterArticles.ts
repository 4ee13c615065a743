// Story clustering: which articles of different feeds, published within a day of each other,
// tell one story. Words are compared as TF-IDF vectors of titles and summaries, with event cues,
// shared numbers and closeness in time folded into one pair score; only articles sharing a rare
// word are compared at all; a union-find joins pairs that score high enough but never puts two
// articles of one feed together. The work is bounded by article, candidate and comparison counts
// and by a wall-time budget, so a slow machine gets fewer clusters rather than a stuck worker.

import { EXCERPT_CHARACTERS } from "./textFeatures";
import { StoryFeatures, TIME_WINDOW_MS } from "./storyFeatures";
import { pairScore } from "./pairScore";
import { Edges, StoryGroups } from "./storyGroups";
import { float64Of } from "./typedLists";
import { fnv1aBase36 } from "./fnv1a";
import { everyArticleAlone, singleEntry, timestampOf } from "./storyPlan";
import type { ClusterEntry, ClusteringArticle, PlanEntry, StoryPlan } from "./storyPlan";
import type { Clock } from "../clock/clock";

export { TIME_WINDOW_MS };
export const EDGE_THRESHOLD = 0.55;
export const MAX_ARTICLES = 5000;
export const TIME_BUDGET_MS = 750;
export const MAX_COMPARISONS = 25_000;
const MAX_CANDIDATES = 40;
const MAX_LISTED_PER_KEY = 40;

const compareIds = (a: string, b: string): number => a.localeCompare(b);

function leadWeight(article: ClusteringArticle): number {
  return Math.min(article.excerpt.length, EXCERPT_CHARACTERS) * 2 + Math.min(article.title.length, 400);
}

/** The entry of a group of two or more, its members given in window order (newest first, then by id). */
function clusterEntry(features: StoryFeatures, members: Int32Array, from: number, to: number, mean: number): ClusterEntry {
  const { articles, timestamps } = features;
  let lead = members[from]!;
  let earliest = lead;
  const articleIds: string[] = [];
  for (let at = from; at < to; at += 1) {
    const member = members[at]!;
    articleIds.push(articles[member]!.id);
    if (leadWeight(articles[member]!) > leadWeight(articles[lead]!)) lead = member;
    const older = timestamps[member]! - timestamps[earliest]!;
    if (older < 0 || (older === 0 && compareIds(articles[member]!.id, articles[earliest]!.id) < 0)) earliest = member;
  }
  return {
    kind: "cluster",
    id: `story:${fnv1aBase36(articles[earliest]!.id)}`,
    leadId: articles[lead]!.id,
    articleIds,
    confidence: Math.max(55, Math.round(100 * mean)),
    newestPublishedAt: articles[members[from]!]!.publishedAt,
  };
}

export interface ClusterOptions {
  /** Its steady count bounds the work; tests and benchmarks give their own. */
  readonly clock: Clock;
}

/** Whether the articles come from two feeds or more: the first that differs from the first decides. */
function severalFeeds(articles: readonly ClusteringArticle[]): boolean {
  const first = articles[0]?.feedId;
  return articles.some((article) => article.feedId !== first);
}

export function clusterArticles(articles: readonly ClusteringArticle[], enabled: boolean, options: ClusterOptions): StoryPlan {
  if (!enabled || articles.length < 2 || !severalFeeds(articles)) return everyArticleAlone(articles);
  const clock = () => options.clock.elapsed();
  const started = clock();
  const overBudget = () => clock() - started > TIME_BUDGET_MS;

  const window = windowOf(articles);
  if (window.articles.length < 2 || !severalFeeds(window.articles)) return everyArticleAlone(articles);

  const features = new StoryFeatures(window.articles, window.timestamps);
  features.readTexts();
  if (overBudget()) return everyArticleAlone(articles);
  features.countDocuments();
  if (overBudget()) return everyArticleAlone(articles);
  features.weigh();
  if (overBudget()) return everyArticleAlone(articles);

  const edges = scoreCandidatePairs(features, overBudget);
  const groups = new StoryGroups(features.feeds, features.feedCount, edges);
  // Indexed loops here and below: these run once per job, before the engine optimises them, and a
  // for-of loop there makes an iterator result for every element.
  const strongestFirst = edges.strongestFirst();
  for (let at = 0; at < strongestFirst.length; at += 1) groups.join(strongestFirst[at]!);
  const plan = windowEntries(features, groups);

  // The rest stand alone; they are older than every article of the window, or as old as its last.
  const outside: number[] = [];
  for (let position = 0; position < articles.length; position += 1) {
    if (!window.taken[position]) outside.push(position);
  }
  outside.sort((a, b) => window.allTimestamps[b]! - window.allTimestamps[a]! || a - b);
  for (let at = 0; at < outside.length; at += 1) plan.push(singleEntry(articles[outside[at]!]!.id));
  return plan;
}

interface StoryWindow {
  /** The window's articles, newest first, then by id; at most 5000. */
  readonly articles: readonly ClusteringArticle[];
  readonly timestamps: Float64Array;
  readonly allTimestamps: Float64Array;
  /** 1 for the positions in the window. */
  readonly taken: Uint8Array;
}

/** The articles within a day of the newest, newest first, then by id, at most 5000. */
function windowOf(articles: readonly ClusteringArticle[]): StoryWindow {
  const allTimestamps = float64Of(articles.length, (position) => timestampOf(articles[position]!.publishedAt));
  let newest = -Infinity;
  for (let position = 0; position < allTimestamps.length; position += 1) newest = Math.max(newest, allTimestamps[position]!);
  const inWindow: number[] = [];
  for (let position = 0; position < articles.length; position += 1) {
    if (allTimestamps[position]! >= newest - TIME_WINDOW_MS) inWindow.push(position);
  }
  inWindow.sort((a, b) => allTimestamps[b]! - allTimestamps[a]! || compareIds(articles[a]!.id, articles[b]!.id));
  inWindow.length = Math.min(inWindow.length, MAX_ARTICLES);
  const taken = new Uint8Array(articles.length);
  for (let at = 0; at < inWindow.length; at += 1) taken[inWindow[at]!] = 1;
  return {
    articles: inWindow.map((position) => articles[position]!),
    timestamps: float64Of(inWindow.length, (at) => allTimestamps[inWindow[at]!]!),
    allTimestamps,
    taken,
  };
}

/**
 * The entries of the window: groups in the order of their first member, which is their newest,
 * so they come newest first already; members in window order, which is the order of `articleIds`.
 */
function windowEntries(features: StoryFeatures, groups: StoryGroups): PlanEntry[] {
  const { size, articles } = features;
  // Members laid out group by group: each root's run starts where its first member is met.
  const runStart = new Int32Array(size).fill(-1);
  const filled = new Int32Array(size);
  const members = new Int32Array(size);
  let next = 0;
  const roots = new Int32Array(size);
  for (let index = 0; index < size; index += 1) {
    const root = groups.root(index);
    roots[index] = root;
    if (runStart[root]! < 0) {
      runStart[root] = next;
      next += groups.sizeOf(root);
    }
    members[runStart[root]! + filled[root]!] = index;
    filled[root]! += 1;
  }
  const entries: PlanEntry[] = [];
  for (let index = 0; index < size; index += 1) {
    const root = roots[index]!;
    const from = runStart[root]!;
    if (members[from] !== index) continue;
    const to = from + groups.sizeOf(root);
    if (to - from === 1) entries.push(singleEntry(articles[index]!.id));
    else {
      const mean = groups.scoreCountOf(root) === 0 ? EDGE_THRESHOLD : groups.meanScore(root);
      entries.push(clusterEntry(features, members, from, to, mean));
    }
  }
  return entries;
}

/** Compares each article with the earlier ones that share a rare word with it, within the bounds. */
function scoreCandidatePairs(features: StoryFeatures, overBudget: () => boolean): Edges {
  const { keyStart } = features;
  const keys = features.keys.data;
  // Each key's list of article numbers: a slot of MAX_LISTED_PER_KEY places, taken when first used.
  const slotOf = new Int32Array(features.vocabulary.size).fill(-1);
  let listed = new Int32Array(MAX_LISTED_PER_KEY * 1024);
  let listedCount = new Int32Array(1024);
  let slots = 0;
  const edges = new Edges(MAX_COMPARISONS);
  // The article whose candidates last took each article in: distinct candidates without a set.
  const takenBy = new Int32Array(features.size).fill(-1);
  const candidates = new Int32Array(MAX_CANDIDATES);
  let comparisons = 0;
  for (let index = 0; index < features.size; index += 1) {
    if (overBudget()) break;
    let candidateCount = 0;
    const firstKey = keyStart[index]!;
    const endKey = keyStart[index + 1]!;
    collect: for (let at = firstKey; at < endKey; at += 1) {
      const slot = slotOf[keys[at]!]!;
      if (slot < 0) continue;
      const from = slot * MAX_LISTED_PER_KEY;
      const to = from + listedCount[slot]!;
      for (let place = from; place < to; place += 1) {
        if (candidateCount >= MAX_CANDIDATES) break collect;
        const candidate = listed[place]!;
        if (takenBy[candidate] === index) continue;
        takenBy[candidate] = index;
        candidates[candidateCount++] = candidate;
      }
    }
    for (let at = 0; at < candidateCount; at += 1) {
      if (comparisons >= MAX_COMPARISONS) break;
      comparisons += 1;
      const candidate = candidates[at]!;
      const score = pairScore(features, candidate, index);
      if (score >= EDGE_THRESHOLD) edges.add(candidate, index, score);
    }
    for (let at = firstKey; at < endKey; at += 1) {
      const key = keys[at]!;
      let slot = slotOf[key]!;
      if (slot < 0) {
        slot = slotOf[key] = slots++;
        if (slot === listedCount.length) {
          const grownCount = new Int32Array(2 * listedCount.length);
          grownCount.set(listedCount);
          listedCount = grownCount;
          const grown = new Int32Array(2 * listed.length);
          grown.set(listed);
          listed = grown;
        }
      }
      const count = listedCount[slot]!;
      if (count < MAX_LISTED_PER_KEY) {
        listed[slot * MAX_LISTED_PER_KEY + count] = index;
        listedCount[slot] = count + 1;
      }
    }
  }
  return edges;
}
