// buildChangeSet against the plain diff it must always agree with: every record of both snapshots
// indexed by id and compared field by field. Random edit sequences, from fixed seeds so that a
// failure names the seed that reproduces it.
import { articleBody, buildChangeSet, type PersistedChanges } from "./changeSet";
import type { Article, Feed, Folder, Snapshot } from "../library/records";
import { makeArticle, makeFeed, makeFolder, makeSnapshot } from "../library/testRecords";

const FOLDER_FIELDS: readonly (keyof Folder)[] = ["name", "position", "createdAt"];
const FEED_FIELDS: readonly (keyof Feed)[] = [
  "name",
  "url",
  "siteUrl",
  "folderId",
  "icon",
  "color",
  "faviconUrl",
  "useFavicon",
  "status",
  "lastUpdated",
  "historyPage",
  "historyExhausted",
  "subscribed",
];
const ROW_FIELDS: readonly (keyof Article)[] = [
  "feedId",
  "title",
  "url",
  "publishedAt",
  "excerpt",
  "imageUrl",
  "read",
  "favoriteAt",
  "readLaterAt",
];
const BODY_FIELDS: readonly (keyof Article)[] = [
  "content",
  "readerHtml",
  "readerTitle",
  "readerByline",
  "readerSiteName",
  "readerFetchedAt",
];

function fieldsDiffer<T>(a: T, b: T, fields: readonly (keyof T)[]): boolean {
  return fields.some((field) => a[field] !== b[field]);
}

/** Every next record paired with the base record of its id; base ids next lacks are deleted. */
function naivePairs<T extends { readonly id: string }>(base: readonly T[], next: readonly T[]) {
  const byId = new Map(base.map((record) => [record.id, record] as const));
  const nextIds = new Set(next.map((record) => record.id));
  return {
    pairs: next.map((after) => ({ before: byId.get(after.id), after })),
    deletes: base.filter((record) => !nextIds.has(record.id)).map((record) => record.id),
  };
}

function naiveChangeSet(base: Snapshot, next: Snapshot, bodyLoaded?: (id: string) => boolean): PersistedChanges | null {
  const folders = naivePairs(base.folders, next.folders);
  const feeds = naivePairs(base.feeds, next.feeds);
  const articles = naivePairs(base.articles, next.articles);
  const upsertArticles = articles.pairs
    .filter(({ before, after }) => !before || fieldsDiffer(before, after, ROW_FIELDS))
    .map(({ after }) => after);
  const upsertArticleBodies = articles.pairs
    .filter(({ before, after }) => !before || (fieldsDiffer(before, after, BODY_FIELDS) && (!bodyLoaded || bodyLoaded(after.id))))
    .map(({ after }) => articleBody(after));
  const changes: PersistedChanges = {
    upsertFolders: folders.pairs
      .filter(({ before, after }) => !before || fieldsDiffer(before, after, FOLDER_FIELDS))
      .map(({ after }) => after),
    deleteFolderIds: folders.deletes,
    upsertFeeds: feeds.pairs
      .filter(({ before, after }) => !before || fieldsDiffer(before, after, FEED_FIELDS))
      .map(({ after }) => after),
    deleteFeedIds: feeds.deletes,
    upsertArticles,
    upsertArticleBodies,
    deleteArticleIds: articles.deletes,
    theme: next.theme,
    backup: next.backup,
    ui: next.ui,
  };
  const listsEmpty = [
    changes.upsertFolders,
    changes.deleteFolderIds,
    changes.upsertFeeds,
    changes.deleteFeedIds,
    upsertArticles,
    upsertArticleBodies,
    changes.deleteArticleIds,
  ].every((list) => list.length === 0);
  const settingsSame =
    base.theme === next.theme &&
    JSON.stringify(base.backup) === JSON.stringify(next.backup) &&
    JSON.stringify(base.ui) === JSON.stringify(next.ui);
  return listsEmpty && settingsSame ? null : changes;
}

/** A small seeded generator (mulberry32), so every case can be replayed from its seed. */
function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let mixed = Math.imul(state ^ (state >>> 15), 1 | state);
    mixed = (mixed + Math.imul(mixed ^ (mixed >>> 7), 61 | mixed)) ^ mixed;
    return ((mixed ^ (mixed >>> 14)) >>> 0) / 4294967296;
  };
}

type Random = () => number;
const below = (random: Random, count: number) => Math.floor(random() * count);

/** One random edit of a list, in the shapes the page makes and a few it should never need to. */
function editList<T extends { readonly id: string }>(random: Random, list: T[], fresh: () => T, changed: (record: T) => T): void {
  const at = below(random, list.length + 1);
  const existing = list.length > 0 ? below(random, list.length) : -1;
  switch (below(random, 10)) {
    case 0: // a field changed in place
      if (existing >= 0) list[existing] = changed(list[existing]!);
      break;
    case 1: // an equal copy in place
      if (existing >= 0) list[existing] = { ...list[existing]! };
      break;
    case 2: // one new record anywhere
      list.splice(at, 0, fresh());
      break;
    case 3: // a run of new records at the front, as after a refresh
      list.unshift(...Array.from({ length: 1 + below(random, 5) }, fresh));
      break;
    case 4: // one deleted
      if (existing >= 0) list.splice(existing, 1);
      break;
    case 5: // a run deleted
      list.splice(at, 1 + below(random, 4));
      break;
    case 6: // one moved elsewhere, sometimes changed on the way
      if (existing >= 0) {
        const [moved] = list.splice(existing, 1);
        list.splice(below(random, list.length + 1), 0, random() < 0.5 ? moved! : changed(moved!));
      }
      break;
    case 7: // two swapped
      if (list.length > 1) {
        const other = below(random, list.length);
        [list[existing], list[other]] = [list[other]!, list[existing]!];
      }
      break;
    case 8: // new records appended
      list.push(...Array.from({ length: 1 + below(random, 3) }, fresh));
      break;
    default: // everything gone
      if (random() < 0.2) list.length = 0;
  }
}

function randomEdit(random: Random, base: Snapshot, nextId: () => number): Snapshot {
  if (random() < 0.05) return base;
  const articles = [...base.articles];
  const feeds = [...base.feeds];
  const folders = [...base.folders];
  const edits = 1 + below(random, 4);
  for (let edit = 0; edit < edits; edit += 1) {
    editList(
      random,
      articles,
      () => makeArticle(`a:${nextId()}`, "f", { content: random() < 0.5 ? "" : "body" }),
      (article) => {
        const field = [...ROW_FIELDS, ...BODY_FIELDS][below(random, ROW_FIELDS.length + BODY_FIELDS.length)]!;
        const value = typeof article[field] === "boolean" ? !article[field] : `${String(article[field])}+`;
        return { ...article, [field]: value };
      },
    );
    if (random() < 0.3) {
      editList(
        random,
        feeds,
        () => makeFeed(`f${nextId()}`),
        (feed) => ({ ...feed, etag: random() < 0.5 ? "e" : feed.etag, name: `${feed.name}+` }),
      );
    }
    if (random() < 0.2) {
      editList(
        random,
        folders,
        () => makeFolder(`d${nextId()}`, "D", 0),
        (folder) => ({ ...folder, position: folder.position + 1 }),
      );
    }
  }
  return {
    ...base,
    articles: articles.length === base.articles.length && random() < 0.1 ? base.articles : articles,
    feeds,
    folders,
    theme: random() < 0.05 ? "dark" : base.theme,
  };
}

function expectSameChanges(ours: PersistedChanges | null, reference: PersistedChanges | null, seed: number): void {
  // A full comparison only on disagreement keeps thousands of cases fast.
  if (JSON.stringify(ours) !== JSON.stringify(reference)) expect(ours, `seed ${seed}`).toEqual(reference);
  if (!ours || !reference) return;
  // The records sent are the page's own objects, not copies of them.
  for (const key of ["upsertFolders", "upsertFeeds", "upsertArticles"] as const) {
    const same = ours[key].every((record, index) => record === reference[key][index]);
    if (!same) expect.fail(`seed ${seed}: ${key} holds copies of the page's records`);
  }
}

describe("buildChangeSet agrees with the plain diff", () => {
  test("on random edit sequences of small libraries", () => {
    for (let seed = 1; seed <= 400; seed += 1) {
      const random = seededRandom(seed);
      let counter = 0;
      const nextId = () => (counter += 1);
      let base = makeSnapshot({
        feeds: Array.from({ length: below(random, 5) }, () => makeFeed(`f${nextId()}`)),
        folders: Array.from({ length: below(random, 3) }, () => makeFolder(`d${nextId()}`, "D", 0)),
        articles: Array.from({ length: below(random, 30) }, () => makeArticle(`a:${nextId()}`, "f")),
      });
      // Each round's library becomes the next round's saved base, as after a write.
      for (let round = 0; round < 8; round += 1) {
        const next = randomEdit(random, base, nextId);
        const loaded = new Set(next.articles.filter(() => random() < 0.7).map((article) => article.id));
        const bodyLoaded = random() < 0.5 ? undefined : (id: string) => loaded.has(id);
        expectSameChanges(
          buildChangeSet(base, next, bodyLoaded ? { bodyLoaded } : {}),
          naiveChangeSet(base, next, bodyLoaded),
          seed,
        );
        base = next;
      }
    }
  });

  test.each([
    ["a refresh at the front", (list: Article[]) => list.unshift(makeArticle("a:new1", "f"), makeArticle("a:new2", "f"))],
    ["one deleted in the middle", (list: Article[]) => list.splice(500, 1)],
    ["the first and the last deleted", (list: Article[]) => (list.shift(), list.pop())],
    ["one moved from the front to the end", (list: Article[]) => list.push(list.shift()!)],
    [
      "one edited near each end",
      (list: Article[]) => {
        list[1] = { ...list[1]!, read: true };
        list[998] = { ...list[998]!, content: "changed" };
      },
    ],
    [
      "new ones at the front and one deleted at the end",
      (list: Article[]) => {
        list.unshift(makeArticle("a:new", "f"));
        list.pop();
      },
    ],
  ])("on a larger library: %s", (_name, edit) => {
    const articles = Array.from({ length: 1000 }, (_, index) => makeArticle(`a:${index}`, "f"));
    const base = makeSnapshot({ articles });
    const nextArticles = [...articles];
    edit(nextArticles);
    const next = { ...base, articles: nextArticles };
    expectSameChanges(buildChangeSet(base, next), naiveChangeSet(base, next), 0);
  });
});
