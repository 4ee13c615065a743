// Story clustering of 5000 articles of one day (Russian and English, 60 feeds), as the worker runs
// it. Ours: clusterArticles, which compares only articles sharing a rare word (at most 40
// candidates each, 25,000 comparisons in all) under its 750 ms budget. Reference: the naive
// method, the same features and the same pair score for every pair of articles, then the same
// joining of the pairs that score high enough. Fair because both run in one node process on the
// same articles with the same features, score and grouping rules; the reference only leaves out
// the candidate selection. Ours is timed doing its whole work (a clock that never runs out), so a
// busy machine cannot make it look fast by cutting the search short.
import {
  EDGE_THRESHOLD,
  TIME_BUDGET_MS,
  clusterArticles,
} from "../../ui/src/stories/clusterArticles";
import { windowFeatures } from "../../ui/src/stories/storyFeatures";
import { pairScore } from "../../ui/src/stories/pairScore";
import type { StoryPlan } from "../../ui/src/stories/storyPlan";
import { type Clock, SystemClock } from "../../ui/src/clock/clock";
import { goalLine, median } from "../common/measure.mjs";
import { ARTICLE_COUNT, realisticArticles } from "./realisticArticles";

const ROUNDS = 7;
const REFERENCE_ROUNDS = 3;

function naiveAllPairs(articles: ReturnType<typeof realisticArticles>): {
  clusters: number;
  edges: number;
} {
  const features = windowFeatures(articles);
  const parent = Array.from({ length: features.size }, (_, index) => index);
  const feeds = articles.map((article) => new Set([article.feedId]));
  const root = (index: number): number => {
    let at = index;
    while (parent[at] !== at) at = parent[at] = parent[parent[at]!]!;
    return at;
  };
  const edges: { left: number; right: number; score: number }[] = [];
  for (let right = 1; right < features.size; right += 1) {
    for (let left = 0; left < right; left += 1) {
      const score = pairScore(features, left, right);
      if (score >= EDGE_THRESHOLD) edges.push({ left, right, score });
    }
  }
  edges.sort(
    (a, b) => b.score - a.score || a.left - b.left || a.right - b.right,
  );
  for (const edge of edges) {
    const a = root(edge.left);
    const b = root(edge.right);
    if (a === b || [...feeds[a]!].some((feed) => feeds[b]!.has(feed))) continue;
    const [keep, attached] = a < b ? [a, b] : [b, a];
    parent[attached] = keep;
    for (const feed of feeds[attached]!) feeds[keep]!.add(feed);
  }
  const sizes = new Map<number, number>();
  parent.forEach((_, index) =>
    sizes.set(root(index), (sizes.get(root(index)) ?? 0) + 1),
  );
  return {
    clusters: [...sizes.values()].filter((size) => size > 1).length,
    edges: edges.length,
  };
}

const clusterCount = (plan: StoryPlan) =>
  plan.filter((entry) => entry.kind === "cluster").length;

const articles = realisticArticles();
if (articles.length !== ARTICLE_COUNT)
  throw new Error(
    `expected ${ARTICLE_COUNT} articles, made ${articles.length}`,
  );
// Timed with a clock that never runs out, so that every round does the whole work even when the
// machine is busy; the budget itself is then checked against the median.
const neverOut: Clock = { now: () => 0, elapsed: () => 0 };
const unbounded = clusterArticles(articles, true, { clock: neverOut });
// The two are timed in turns, so that a busy spell of the machine falls on both alike.
const samples: number[] = [];
const referenceSamples: number[] = [];
let reference = { clusters: 0, edges: 0 };
for (let turn = 0; turn < REFERENCE_ROUNDS; turn += 1) {
  const startedReference = performance.now();
  reference = naiveAllPairs(articles);
  referenceSamples.push(performance.now() - startedReference);
  for (let round = 0; round < ROUNDS; round += 1) {
    const started = performance.now();
    const plan = clusterArticles(articles, true, { clock: neverOut });
    samples.push(performance.now() - started);
    if (plan.length !== unbounded.length)
      throw new Error(
        "clusterArticles gave different plans for the same articles",
      );
  }
}
const oursMs = median(samples);
const referenceMs = median(referenceSamples);
const budgeted = clusterArticles(articles, true, { clock: new SystemClock() });

console.log(
  `clusterArticles on ${ARTICLE_COUNT} articles: ${oursMs.toFixed(1)} ms (median of ${samples.length}, fastest ${Math.min(...samples).toFixed(1)} ms, slowest ${Math.max(...samples).toFixed(1)} ms; budget ${TIME_BUDGET_MS} ms), ${clusterCount(unbounded)} clusters`,
);
console.log(
  `with the real clock: ${JSON.stringify(budgeted) === JSON.stringify(unbounded) ? "the same plan, within the budget" : "cut short by the budget"}`,
);
console.log(
  `naive all-pairs scoring: ${referenceMs.toFixed(1)} ms (median of ${REFERENCE_ROUNDS}, ${reference.edges} pairs over the threshold), ${reference.clusters} clusters`,
);
const withinBudget = oursMs < TIME_BUDGET_MS;
console.log(
  `budget: ${oursMs.toFixed(1)} ms of ${TIME_BUDGET_MS} ms${withinBudget ? "" : ": OVER"}`,
);
console.log(
  goalLine("cluster_5000", referenceMs / oursMs, `${oursMs.toFixed(1)} ms vs ${referenceMs.toFixed(1)} ms`, 1),
);
if (!withinBudget) process.exit(1);
