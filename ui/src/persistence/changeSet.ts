// The difference between the snapshot the store holds and the page's library, as one change set.
// Records are immutable and replaced when changed, so an untouched record is recognised by
// identity before any field is compared, and only the changed span of a list is indexed by id.

import type { Article, ArticleBodyChange, BackupSettings, Snapshot, UiSettings } from "../library/records";
import { ARTICLE_BODY_FIELDS } from "../library/records";
import type { PersistedChanges } from "../library/persistedChanges";

// The wire form belongs to the library model, so the host client can name it without the store.
export type { PersistedChanges };

export interface ChangeSetOptions {
  /**
   * Whether the page holds the article's stored body. A body that was never loaded is empty in
   * memory only, so it must not be sent over the stored one (reader copy included).
   */
  readonly bodyLoaded?: (articleId: string) => boolean;
}

const FOLDER_FIELDS = ["name", "position", "createdAt"] as const;
const FEED_FIELDS = [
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
] as const;
const ARTICLE_ROW_FIELDS = [
  "feedId",
  "title",
  "url",
  "publishedAt",
  "excerpt",
  "imageUrl",
  "read",
  "favoriteAt",
  "readLaterAt",
] as const;

function differs<T>(a: T, b: T, fields: readonly (keyof T)[]): boolean {
  if (a === b) return false;
  for (const field of fields) if (a[field] !== b[field]) return true;
  return false;
}

interface ListDiff<T> {
  upserts: T[];
  deletes: string[];
}

/**
 * Walks base and next and reports every record of next that is new or not the same object as its
 * base record, and returns the ids of base records that next lacks. Ids are unique within a list.
 *
 * An edit replaces one record in place; a refresh adds a run at the front; a delete drops one. So
 * the two lists share a long head and a long tail in which each position holds the same id; those
 * are paired position by position, where an untouched record costs one identity check. Only the
 * span between them, the part that actually changed, is indexed by id, so the cost of the maps
 * follows the size of the change, not the size of the library. The result is the one a full index
 * of both lists gives: pairs in next's order, deletions in base's order.
 */
function diffList<T extends { readonly id: string }>(
  base: readonly T[],
  next: readonly T[],
  onPair: (before: T | undefined, after: T) => void,
): string[] {
  if (base === next) return [];
  const shorter = Math.min(base.length, next.length);
  let head = 0;
  while (head < shorter && (base[head] === next[head] || base[head]!.id === next[head]!.id)) head += 1;
  let tail = 0;
  while (
    tail < shorter - head &&
    (base[base.length - 1 - tail] === next[next.length - 1 - tail] ||
      base[base.length - 1 - tail]!.id === next[next.length - 1 - tail]!.id)
  ) {
    tail += 1;
  }
  const baseEnd = base.length - tail;
  const nextEnd = next.length - tail;
  for (let index = 0; index < head; index += 1) {
    if (base[index] !== next[index]) onPair(base[index], next[index]!);
  }
  const deletes: string[] = [];
  if (head < baseEnd || head < nextEnd) {
    const byId = new Map<string, T>();
    for (let index = head; index < baseEnd; index += 1) byId.set(base[index]!.id, base[index]!);
    const seen = new Set<string>();
    for (let index = head; index < nextEnd; index += 1) {
      const after = next[index]!;
      seen.add(after.id);
      const before = byId.get(after.id);
      if (before !== after) onPair(before, after);
    }
    for (let index = head; index < baseEnd; index += 1) {
      if (!seen.has(base[index]!.id)) deletes.push(base[index]!.id);
    }
  }
  for (let offset = tail; offset > 0; offset -= 1) {
    const before = base[base.length - offset]!;
    const after = next[next.length - offset]!;
    if (before !== after) onPair(before, after);
  }
  return deletes;
}

function diffRecords<T extends { readonly id: string }>(
  base: readonly T[],
  next: readonly T[],
  fields: readonly (keyof T)[],
): ListDiff<T> {
  const upserts: T[] = [];
  const deletes = diffList(base, next, (before, after) => {
    if (!before || differs(before, after, fields)) upserts.push(after);
  });
  return { upserts, deletes };
}

export function articleBody(article: Article): ArticleBodyChange {
  return {
    articleId: article.id,
    content: article.content,
    readerHtml: article.readerHtml,
    readerTitle: article.readerTitle,
    readerByline: article.readerByline,
    readerSiteName: article.readerSiteName,
    readerFetchedAt: article.readerFetchedAt,
  };
}

function sameMap(a: Readonly<Record<string, unknown>>, b: Readonly<Record<string, unknown>>): boolean {
  if (a === b) return true;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => Object.prototype.hasOwnProperty.call(b, key) && a[key] === b[key]);
}

function sameUi(a: UiSettings, b: UiSettings): boolean {
  if (a === b) return true;
  for (const key of Object.keys(a) as (keyof UiSettings)[]) {
    const left = a[key];
    const right = b[key];
    if (typeof left === "object" && left !== null && typeof right === "object" && right !== null) {
      if (!sameMap(left, right)) return false;
    } else if (left !== right) {
      return false;
    }
  }
  return true;
}

function sameBackup(a: BackupSettings, b: BackupSettings): boolean {
  return a === b || (a.automatic === b.automatic && a.directory === b.directory && a.lastBackupAt === b.lastBackupAt);
}

export function buildChangeSet(base: Snapshot, next: Snapshot, options: ChangeSetOptions = {}): PersistedChanges | null {
  const folders = diffRecords(base.folders, next.folders, FOLDER_FIELDS);
  const feeds = diffRecords(base.feeds, next.feeds, FEED_FIELDS);
  const bodyLoaded = options.bodyLoaded;
  const upsertArticles: Article[] = [];
  const upsertArticleBodies: ArticleBodyChange[] = [];
  const deleteArticleIds = diffList(base.articles, next.articles, (before, after) => {
    if (!before || differs(before, after, ARTICLE_ROW_FIELDS)) upsertArticles.push(after);
    if (!before) {
      upsertArticleBodies.push(articleBody(after));
    } else if (differs(before, after, ARTICLE_BODY_FIELDS) && (!bodyLoaded || bodyLoaded(after.id))) {
      upsertArticleBodies.push(articleBody(after));
    }
  });
  const settingsChanged = base.theme !== next.theme || !sameBackup(base.backup, next.backup) || !sameUi(base.ui, next.ui);
  const empty =
    folders.upserts.length === 0 &&
    folders.deletes.length === 0 &&
    feeds.upserts.length === 0 &&
    feeds.deletes.length === 0 &&
    upsertArticles.length === 0 &&
    upsertArticleBodies.length === 0 &&
    deleteArticleIds.length === 0;
  if (empty && !settingsChanged) return null;
  return {
    upsertFolders: folders.upserts,
    deleteFolderIds: folders.deletes,
    upsertFeeds: feeds.upserts,
    deleteFeedIds: feeds.deletes,
    upsertArticles,
    upsertArticleBodies,
    deleteArticleIds,
    theme: next.theme,
    backup: next.backup,
    ui: next.ui,
  };
}
