// What the sources pane offers to choose, what each choice lists, and the counts beside each row.

import type { Article, Feed, Locale, Snapshot } from "../library/records";
import { pick } from "../texts/translate";
import { dateKeyOf, localDateKey, localDaySpan } from "../search/dateKey";

/** `all`, `today`, `unread`, `favorites`, `read-later`, `feed:<id>` or `folder:<id>`. */
export type SelectionKey = string;

export function feedSelection(feedId: string): SelectionKey {
  return `feed:${feedId}`;
}

export function folderSelection(folderId: string): SelectionKey {
  return `folder:${folderId}`;
}

/** The library's selections list articles of unsubscribed feeds too, and have no day dividers. */
export function isLibrarySelection(key: SelectionKey): boolean {
  return key === "favorites" || key === "read-later";
}

/** The test a selection applies to one article of a feed that may be missing. */
export function selectionKeeps(key: SelectionKey, article: Article, feed: Feed | undefined, todayKey: string): boolean {
  if (!isLibrarySelection(key) && !(feed && feed.subscribed)) return false;
  switch (key) {
    case "all":
      return true;
    case "today":
      return localDateKey(article.publishedAt) === todayKey;
    case "unread":
      return !article.read;
    case "favorites":
      return article.favoriteAt !== null;
    case "read-later":
      return article.readLaterAt !== null;
  }
  if (key.startsWith("feed:")) return article.feedId === key.slice(5);
  if (key.startsWith("folder:")) return feed !== undefined && feed.folderId === key.slice(7);
  return false;
}

export function selectionTitle(key: SelectionKey, library: Snapshot, locale: Locale): string {
  switch (key) {
    case "all":
      return pick(locale, "Все публикации", "All articles");
    case "today":
      return pick(locale, "Сегодня", "Today");
    case "unread":
      return pick(locale, "Непрочитанное", "Unread");
    case "favorites":
      return pick(locale, "Избранное", "Favorites");
    case "read-later":
      return pick(locale, "Прочитать позже", "Read later");
  }
  if (key.startsWith("feed:")) {
    const feed = library.feeds.find((entry) => entry.id === key.slice(5));
    return feed && feed.name !== "" ? feed.name : pick(locale, "Лента", "Feed");
  }
  const folder = library.folders.find((entry) => entry.id === key.slice(7));
  return folder && folder.name !== "" ? folder.name : pick(locale, "Папка", "Folder");
}

export interface SelectionCounts {
  readonly all: number;
  readonly today: number;
  readonly unread: number;
  readonly favorites: number;
  readonly readLater: number;
}

export function selectionCounts(library: Pick<Snapshot, "feeds" | "articles">, now: Date): SelectionCounts {
  const subscribed = new Set(library.feeds.filter((feed) => feed.subscribed).map((feed) => feed.id));
  const today = dateKeyOf(now);
  // Today's articles are told by their time against today's span, not by a local date each.
  const span = localDaySpan(now);
  const isToday = span
    ? (article: Article) => {
        const millis = Date.parse(article.publishedAt);
        return millis >= span.start && millis < span.end;
      }
    : (article: Article) => localDateKey(article.publishedAt) === today;
  let all = 0;
  let todayCount = 0;
  let unread = 0;
  let favorites = 0;
  let readLater = 0;
  for (const article of library.articles) {
    if (article.favoriteAt !== null) favorites += 1;
    if (article.readLaterAt !== null) readLater += 1;
    if (!subscribed.has(article.feedId)) continue;
    all += 1;
    if (!article.read) unread += 1;
    if (isToday(article)) todayCount += 1;
  }
  return { all, today: todayCount, unread, favorites, readLater };
}

export interface FolderCount {
  feeds: number;
  unread: number;
}

/** Per folder id (the empty id standing for "no folder"): subscribed feeds and their unread articles. */
export function folderCounts(library: Pick<Snapshot, "folders" | "feeds" | "articles">): Map<string, FolderCount> {
  const known = new Set(library.folders.map((folder) => folder.id));
  const counts = new Map<string, FolderCount>();
  const folderOfFeed = new Map<string, string>();
  const entry = (id: string) => {
    let count = counts.get(id);
    if (!count) counts.set(id, (count = { feeds: 0, unread: 0 }));
    return count;
  };
  for (const feed of library.feeds) {
    if (!feed.subscribed) continue;
    const folderId = known.has(feed.folderId) ? feed.folderId : "";
    folderOfFeed.set(feed.id, folderId);
    entry(folderId).feeds += 1;
  }
  for (const article of library.articles) {
    const folderId = folderOfFeed.get(article.feedId);
    if (folderId !== undefined && !article.read) entry(folderId).unread += 1;
  }
  return counts;
}

/** The time since a feed's last update as the sources pane shows it; hours never become days. */
export function sinceUpdated(lastUpdated: string, now: number, locale: Locale): string {
  const then = Date.parse(lastUpdated);
  const minutes = Number.isNaN(then) ? 0 : Math.max(0, Math.floor((now - then) / 60000));
  if (minutes < 1) return pick(locale, "только что", "just now");
  if (minutes < 60) return pick(locale, `${minutes} мин назад`, `${minutes} min ago`);
  const hours = Math.floor(minutes / 60);
  return pick(locale, `${hours} ч назад`, `${hours} h ago`);
}

/** The host name of a site address, or the address itself when it does not parse. */
export function siteHost(siteUrl: string): string {
  try {
    return new URL(siteUrl).hostname;
  } catch {
    return siteUrl;
  }
}
