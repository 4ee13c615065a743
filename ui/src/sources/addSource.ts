// Subscribing to a typed address: one fetch (the host finds the feed behind a site address), a
// check against the subscribed feeds, and the new feed with its articles.

import { articlesFromFetch } from "../library/fetchMerge";
import type { Article, Feed, FeedFetchResult, Folder, Snapshot } from "../library/records";
import { folderForName } from "../library/feedChanges";
import { normalizeFeedAddress } from "../library/feedAddress";

export interface AddSourceForm {
  readonly address: string;
  readonly folder: string;
  readonly icon: string;
  readonly color: string;
  readonly useFavicon: boolean;
  readonly markRead: boolean;
}

export const EMPTY_ADD_SOURCE_FORM: AddSourceForm = {
  address: "",
  folder: "",
  icon: "news",
  color: "#075bd8",
  useFavicon: true,
  markRead: false,
};

/** The subscribed feed that already has the fetched or the typed address. */
export function existingFeed(feeds: readonly Feed[], typed: string, fetchedUrl: string): Feed | undefined {
  const wanted = new Set([normalizeFeedAddress(fetchedUrl), normalizeFeedAddress(typed)]);
  return feeds.find((feed) => feed.subscribed && wanted.has(normalizeFeedAddress(feed.url)));
}

export class UnreadableSiteAddress extends Error {
  constructor() {
    super("");
    this.name = "UnreadableSiteAddress";
  }
}

export interface NewSource {
  readonly feed: Feed;
  readonly articles: Article[];
  /** A folder made for the typed folder name, to be added before the feed. */
  readonly createdFolder: Folder | null;
  readonly folders: readonly Folder[];
}

export interface NewSourceIds {
  readonly feedId: string;
  readonly folderId: string;
  readonly now: string;
}

export function buildNewSource(state: Snapshot, form: AddSourceForm, result: FeedFetchResult, ids: NewSourceIds): NewSource {
  let name = result.title;
  if (name === "") {
    try {
      name = new URL(result.siteUrl).hostname;
    } catch {
      throw new UnreadableSiteAddress();
    }
  }
  const choice = form.folder.trim() === "" ? null : folderForName(state.folders, form.folder, ids.folderId, ids.now);
  const feed: Feed = {
    id: ids.feedId,
    name,
    url: result.feedUrl,
    siteUrl: result.siteUrl,
    folderId: choice ? choice.folder.id : "",
    icon: form.icon,
    color: form.color,
    faviconUrl: result.faviconUrl ?? "",
    useFavicon: form.useFavicon && (result.faviconUrl ?? "") !== "",
    status: "ok",
    lastUpdated: ids.now,
    historyPage: 1,
    historyExhausted: false,
    subscribed: true,
    etag: result.etag ?? "",
    lastModified: result.lastModified ?? "",
  };
  return {
    feed,
    articles: articlesFromFetch(result, feed.id, form.markRead),
    createdFolder: choice?.created ? choice.folder : null,
    folders: choice ? choice.folders : state.folders,
  };
}

/**
 * Adds the new source to the library it was built from (call both in one update of the latest
 * library): its folder, the feed last, its articles first.
 */
export function withNewSource(state: Snapshot, source: NewSource): Snapshot {
  const known = new Set(source.articles.map((article) => article.id));
  return {
    ...state,
    folders: source.createdFolder ? source.folders : state.folders,
    feeds: [...state.feeds, source.feed],
    articles: [...source.articles, ...state.articles.filter((article) => !known.has(article.id))],
    ui: state.ui.starterCatalogSeen ? state.ui : { ...state.ui, starterCatalogSeen: true },
  };
}
