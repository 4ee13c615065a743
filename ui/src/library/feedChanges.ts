// Changes the sources pane and its menus make to the library: each takes the latest snapshot and
// answers the next one (the same object when nothing changes, so no change set follows).

import { addFolder, folderNameKey, sortFolders } from "../library/folders";
import { isLibraryItem } from "../library/records";
import type { Feed, Folder, Snapshot } from "../library/records";

const FEED_NAME_LIMIT = 500;

function updateFeed(state: Snapshot, feedId: string, change: (feed: Feed) => Feed): Snapshot {
  let changed = false;
  const feeds = state.feeds.map((feed) => {
    if (feed.id !== feedId) return feed;
    const next = change(feed);
    if (next !== feed) changed = true;
    return next;
  });
  return changed ? { ...state, feeds } : state;
}

/** Moves a feed into a folder ("" for none); a folder that no longer exists changes nothing. */
export function moveFeedToFolder(state: Snapshot, feedId: string, folderId: string): Snapshot {
  if (folderId !== "" && !state.folders.some((folder) => folder.id === folderId)) return state;
  return updateFeed(state, feedId, (feed) => (feed.folderId === folderId ? feed : { ...feed, folderId }));
}

/** The name a rename would give: trimmed, at most 500 characters; empty when nothing is to change. */
export function renamedFeedName(current: string, text: string): string {
  const name = Array.from(text.trim()).slice(0, FEED_NAME_LIMIT).join("");
  return name === "" || name === current ? "" : name;
}

export function renameFeed(state: Snapshot, feedId: string, name: string): Snapshot {
  return updateFeed(state, feedId, (feed) => (name === "" || feed.name === name ? feed : { ...feed, name }));
}

export interface FeedAppearance {
  readonly icon: string;
  readonly color: string;
  readonly useFavicon: boolean;
}

export function setFeedAppearance(state: Snapshot, feedId: string, look: FeedAppearance): Snapshot {
  return updateFeed(state, feedId, (feed) => {
    // The site icon can only be in use for a feed that has one.
    const useFavicon = look.useFavicon && feed.faviconUrl !== "";
    if (feed.icon === look.icon && feed.color === look.color && feed.useFavicon === useFavicon) return feed;
    return { ...feed, icon: look.icon, color: look.color, useFavicon };
  });
}

export interface FolderChoice {
  readonly folder: Folder;
  /** The folder list with a newly created folder in order; the same list when one was found. */
  readonly folders: readonly Folder[];
  readonly created: boolean;
}

/**
 * The folder a typed name stands for: the one whose name matches (case, width and surrounding
 * spaces aside), else a new one. Throws the folder model's validation error for a bad name.
 */
export function folderForName(folders: readonly Folder[], text: string, newId: string, now: string): FolderChoice {
  const key = folderNameKey(text);
  const found = folders.find((folder) => {
    try {
      return folderNameKey(folder.name) === key;
    } catch {
      return false;
    }
  });
  if (found) return { folder: found, folders, created: false };
  const folder = addFolder(folders, { id: newId, name: text, createdAt: now });
  return { folder, folders: sortFolders([...folders, folder]), created: true };
}

/** How many of a feed's articles are kept in the library when it is unsubscribed. */
export function keptLibraryItems(state: Snapshot, feedId: string): number {
  return state.articles.reduce((count, article) => count + (article.feedId === feedId && isLibraryItem(article) ? 1 : 0), 0);
}

/**
 * Unsubscribing: a feed with library items stays, unsubscribed, for them; otherwise it goes. Its
 * other articles go either way.
 */
export function unsubscribe(state: Snapshot, feedId: string): Snapshot {
  const kept = keptLibraryItems(state, feedId);
  const feeds =
    kept > 0
      ? state.feeds.map((feed) => (feed.id === feedId && feed.subscribed ? { ...feed, subscribed: false } : feed))
      : state.feeds.filter((feed) => feed.id !== feedId);
  const articles = state.articles.filter((article) => article.feedId !== feedId || isLibraryItem(article));
  return { ...state, feeds, articles };
}

/** The unread articles of the subscribed feeds filed in a folder. */
export function unreadInFolder(state: Snapshot, folderId: string): string[] {
  const feeds = new Set(state.feeds.filter((feed) => feed.subscribed && feed.folderId === folderId).map((feed) => feed.id));
  return state.articles.filter((article) => feeds.has(article.feedId) && !article.read).map((article) => article.id);
}

/** Sets `read` on the given articles; the snapshot stays the same object when none changes. */
export function setRead(state: Snapshot, ids: Iterable<string>, read: boolean): Snapshot {
  const wanted = new Set(ids);
  if (wanted.size === 0) return state;
  let changed = false;
  const articles = state.articles.map((article) => {
    if (!wanted.has(article.id) || article.read === read) return article;
    changed = true;
    return { ...article, read };
  });
  return changed ? { ...state, articles } : state;
}
