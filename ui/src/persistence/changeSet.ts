// The difference between the snapshot the store holds and the page's library, as one change set.
// Records are immutable and replaced when changed, so an untouched record is recognised by
// identity before any field is compared; equal lengths and ids skip the index altogether.

import type { Article, ArticleBodyChange, BackupSettings, Snapshot, UiSettings } from "../library/records";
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
const ARTICLE_BODY_FIELDS = [
  "content",
  "readerHtml",
  "readerTitle",
  "readerByline",
  "readerSiteName",
  "readerFetchedAt",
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

/** Walks base and next: positionally when the ids line up, else through an index of the base. */
function diffList<T extends { readonly id: string }>(
  base: readonly T[],
  next: readonly T[],
  onPair: (before: T | undefined, after: T) => void,
): string[] {
  if (base === next) return [];
  if (base.length === next.length) {
    // One pass: untouched records are skipped by identity; the pairs found are reported only
    // when every position turned out to hold the same id on both sides.
    const touched: number[] = [];
    let aligned = true;
    for (let index = 0; index < next.length; index += 1) {
      const before = base[index]!;
      const after = next[index]!;
      if (before === after) continue;
      if (before.id !== after.id) {
        aligned = false;
        break;
      }
      touched.push(index);
    }
    if (aligned) {
      for (const index of touched) onPair(base[index]!, next[index]!);
      return [];
    }
  }
  const byId = new Map<string, T>();
  for (const record of base) byId.set(record.id, record);
  const seen = new Set<string>();
  for (const after of next) {
    seen.add(after.id);
    const before = byId.get(after.id);
    if (before !== after) onPair(before, after);
  }
  const deletes: string[] = [];
  for (const record of base) if (!seen.has(record.id)) deletes.push(record.id);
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
