// The page's change set on a 100,000-article library, in the shapes a write most often has: one
// article edited in place, 40 new articles at the front (a refresh), one article deleted, and 500
// read marks spread over the whole library (marking a large feed read, whose articles lie
// scattered among the others'), where no long untouched head or tail shortens the walk.
// Ours: buildChangeSet, which pairs the shared head and tail of the two article lists by position
// and indexes by id only the span that changed. Reference: the naive diff, every article of both
// snapshots indexed by id and compared field by field. Fair because both run in the same node
// process on the same two snapshots, compare the same row and body fields, and must return the
// same rows, bodies and deletions (checked before timing); the reference leaves out folders,
// feeds and settings, which ours still diffs, so the comparison errs against ours.
import { buildChangeSet } from "../../ui/src/persistence/changeSet";
import type { Article, Snapshot } from "../../ui/src/library/records";
import { makeArticle, makeFeed, makeSnapshot } from "../../ui/src/library/testRecords";
import { goalLine, median } from "../common/measure.mjs";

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
const middle = ARTICLES / 2;
const SCATTERED = 500;
const scatterStep = ARTICLES / SCATTERED;
const refreshed = Array.from({ length: 40 }, (_, index) =>
  makeArticle(`feed-${index % 200}:fresh-${index}`, `feed-${index % 200}`, { content: `Fresh ${index}` }),
);

interface Shape {
  readonly goal: string;
  readonly label: string;
  readonly next: Snapshot;
  readonly rows: number;
  readonly deletes: number;
}

const shapes: Shape[] = [
  {
    goal: "changeset_fast_path",
    label: "one edited in place",
    next: { ...base, articles: base.articles.map((article, index) => (index === middle ? { ...article, read: true } : article)) },
    rows: 1,
    deletes: 0,
  },
  {
    goal: "changeset_refresh",
    label: "40 added at the front",
    next: { ...base, articles: [...refreshed, ...base.articles] },
    rows: 40,
    deletes: 0,
  },
  {
    goal: "changeset_delete",
    label: "one deleted",
    next: { ...base, articles: base.articles.filter((_, index) => index !== middle) },
    rows: 0,
    deletes: 1,
  },
  {
    goal: "changeset_scattered",
    label: `${SCATTERED} marked read, spread over the library`,
    next: {
      ...base,
      articles: base.articles.map((article, index) =>
        index % scatterStep === Math.floor(scatterStep / 2) ? { ...article, read: true } : article,
      ),
    },
    rows: SCATTERED,
    deletes: 0,
  },
];

const sameList = <T>(a: readonly T[], b: readonly T[]) => a.length === b.length && a.every((item, index) => item === b[index]);

const lines: string[] = [];
for (const shape of shapes) {
  const ours = buildChangeSet(base, shape.next);
  const reference = naiveArticleDiff(base, shape.next);
  const agree =
    ours !== null &&
    sameList(ours.upsertArticles, reference.rows) &&
    sameList(
      ours.upsertArticleBodies.map((body) => body.articleId),
      reference.bodies.map((article) => article.id),
    ) &&
    sameList(ours.deleteArticleIds, reference.deletes) &&
    reference.rows.length === shape.rows &&
    reference.deletes.length === shape.deletes;
  if (!agree) throw new Error(`the two diffs disagree on: ${shape.label}`);
  const oursMs = time(() => buildChangeSet(base, shape.next));
  const referenceMs = time(() => naiveArticleDiff(base, shape.next));
  console.log(`${shape.label}: buildChangeSet ${oursMs.toFixed(3)} ms, naive diff ${referenceMs.toFixed(3)} ms (medians of ${ROUNDS})`);
  lines.push(goalLine(shape.goal, referenceMs / oursMs, `${oursMs.toFixed(3)} ms vs ${referenceMs.toFixed(3)} ms`, 1));
}
for (const line of lines) console.log(line);
