// buildChangeSet on a 100,000-article library with one article changed, beside the same diff done
// naively: every article of both snapshots indexed by id and compared field by field.
import { buildChangeSet } from "../../ui/src/persistence/changeSet";
import type { Article, Snapshot } from "../../ui/src/library/records";
import { makeArticle, makeFeed, makeSnapshot } from "../../ui/src/library/testRecords";

const ARTICLES = 100_000;
const ROUNDS = 41;

const rowChanged = (a: Article, b: Article) =>
  a.feedId !== b.feedId ||
  a.title !== b.title ||
  a.url !== b.url ||
  a.publishedAt !== b.publishedAt ||
  a.excerpt !== b.excerpt ||
  a.imageUrl !== b.imageUrl ||
  a.read !== b.read ||
  a.favoriteAt !== b.favoriteAt ||
  a.readLaterAt !== b.readLaterAt;

const bodyChanged = (a: Article, b: Article) =>
  a.content !== b.content ||
  a.readerHtml !== b.readerHtml ||
  a.readerTitle !== b.readerTitle ||
  a.readerByline !== b.readerByline ||
  a.readerSiteName !== b.readerSiteName ||
  a.readerFetchedAt !== b.readerFetchedAt;

function naiveArticleDiff(base: Snapshot, next: Snapshot) {
  const before = new Map<string, Article>();
  for (const article of base.articles) before.set(article.id, article);
  const rows: Article[] = [];
  const bodies: Article[] = [];
  const seen = new Set<string>();
  for (const article of next.articles) {
    seen.add(article.id);
    const old = before.get(article.id);
    if (!old || rowChanged(old, article)) rows.push(article);
    if (!old || bodyChanged(old, article)) bodies.push(article);
  }
  const deletes = base.articles.filter((article) => !seen.has(article.id)).map((article) => article.id);
  return { rows, bodies, deletes };
}

function median(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

function time(run: () => unknown): number {
  const samples: number[] = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    const started = performance.now();
    run();
    samples.push(performance.now() - started);
  }
  return median(samples);
}

const feeds = Array.from({ length: 200 }, (_, index) => makeFeed(`feed-${index}`));
const articles = Array.from({ length: ARTICLES }, (_, index) =>
  makeArticle(`feed-${index % 200}:item-${index}`, `feed-${index % 200}`, { content: `Body ${index}`, excerpt: `Excerpt ${index}` }),
);
const base = makeSnapshot({ feeds, articles });
const changedAt = ARTICLES / 2;
const next: Snapshot = {
  ...base,
  articles: base.articles.map((article, index) => (index === changedAt ? { ...article, read: true } : article)),
};

const ours = buildChangeSet(base, next);
const reference = naiveArticleDiff(base, next);
if (ours?.upsertArticles.length !== 1 || reference.rows.length !== 1 || ours.upsertArticles[0] !== reference.rows[0]) {
  throw new Error("the two diffs disagree");
}

const oursMs = time(() => buildChangeSet(base, next));
const referenceMs = time(() => naiveArticleDiff(base, next));
console.log(`buildChangeSet, 100,000 articles, one changed: ${oursMs.toFixed(3)} ms (median of ${ROUNDS})`);
console.log(`naive diff over every article: ${referenceMs.toFixed(3)} ms (median of ${ROUNDS})`);
console.log(`goal changeset_fast_path: ${(referenceMs / oursMs).toFixed(1)} (${oursMs.toFixed(3)} ms vs ${referenceMs.toFixed(3)} ms)`);
