// Subscribing to the chosen catalog entries: one fetch at a time, each new feed filed in the
// folder of its category (named in the entry's own language), and everything added to the library
// in one update at the end, so that a run that adds nothing writes nothing.

import { articlesFromFetch } from "../library/fetchMerge";
import { folderForName } from "../library/feedChanges";
import { sortFolders } from "../library/folders";
import { isoNow } from "../library/records";
import type { Article, Feed, FeedFetchResult, Folder, Snapshot } from "../library/records";
import { normalizeFeedAddress } from "../library/feedAddress";
import { STARTER_CATEGORIES } from "./catalogEntries";
import type { StarterEntry } from "./catalogEntries";
import { addressHost } from "./starterCatalog";
import { currentDate } from "../clock/clock";
import type { Clock } from "../clock/clock";

export interface SubscriptionDeps {
  readonly library: () => Snapshot;
  readonly fetchFeed: (url: string, etag: string, lastModified: string, force: boolean) => Promise<FeedFetchResult>;
  readonly newId: () => string;
  readonly clock: Clock;
  readonly progress: (current: number, total: number) => void;
}

export interface SubscriptionRun {
  readonly feeds: Feed[];
  readonly articles: Article[];
  /** The folder list the new feeds were filed in: the library's folders with the new ones. */
  readonly folders: readonly Folder[];
  readonly failed: number;
}

function knownAddresses(feeds: readonly Feed[]): Set<string> {
  return new Set(feeds.filter((feed) => feed.subscribed).map((feed) => normalizeFeedAddress(feed.url)));
}

export async function fetchStarterEntries(entries: readonly StarterEntry[], deps: SubscriptionDeps): Promise<SubscriptionRun> {
  const known = knownAddresses(deps.library().feeds);
  let folders: readonly Folder[] = deps.library().folders;
  const feeds: Feed[] = [];
  const articles: Article[] = [];
  let failed = 0;
  for (const [index, entry] of entries.entries()) {
    deps.progress(index + 1, entries.length);
    if (known.has(normalizeFeedAddress(entry.url))) continue;
    try {
      const result = await deps.fetchFeed(entry.url, "", "", false);
      if (known.has(normalizeFeedAddress(result.feedUrl))) continue;
      const record = STARTER_CATEGORIES.get(entry.category)!;
      const label = entry.region === "en" ? record.labelEn : record.label;
      const now = isoNow(currentDate(deps.clock));
      const choice = folderForName(folders, label, deps.newId(), now);
      folders = choice.folders;
      const id = deps.newId();
      const favicon = result.faviconUrl ?? "";
      const feed: Feed = {
        id,
        name: entry.name || result.title || addressHost(result.siteUrl),
        url: result.feedUrl,
        siteUrl: result.siteUrl,
        folderId: choice.folder.id,
        icon: record.icon,
        color: record.color,
        faviconUrl: favicon,
        useFavicon: favicon !== "",
        status: "ok",
        lastUpdated: now,
        historyPage: 1,
        historyExhausted: false,
        subscribed: true,
        etag: result.etag ?? "",
        lastModified: result.lastModified ?? "",
      };
      feeds.push(feed);
      articles.push(...articlesFromFetch(result, id, false));
      known.add(normalizeFeedAddress(entry.url));
      known.add(normalizeFeedAddress(result.feedUrl));
    } catch (error) {
      console.error(`Starter feed failed: ${entry.url}`, error);
      failed += 1;
    }
  }
  return { feeds, articles, folders, failed };
}

/**
 * The run's feeds added to the library as it is now. The user may have changed folders or
 * subscribed meanwhile: a new folder whose name is taken by then is replaced by the one that took
 * it, and a feed subscribed meanwhile is not added twice.
 */
export function withStarterFeeds(state: Snapshot, run: SubscriptionRun): { state: Snapshot; added: Feed[] } {
  const known = knownAddresses(state.feeds);
  let folders: readonly Folder[] = state.folders;
  const folderIds = new Map<string, string>();
  const added: Feed[] = [];
  for (const feed of run.feeds) {
    if (known.has(normalizeFeedAddress(feed.url))) continue;
    known.add(normalizeFeedAddress(feed.url));
    let folderId = folderIds.get(feed.folderId);
    if (folderId === undefined) {
      const planned = run.folders.find((folder) => folder.id === feed.folderId);
      const existing = folders.find((folder) => folder.id === feed.folderId);
      if (existing || !planned) {
        folderId = existing ? existing.id : "";
      } else {
        const choice = folderForName(folders, planned.name, planned.id, planned.createdAt);
        folders = choice.folders;
        folderId = choice.folder.id;
      }
      folderIds.set(feed.folderId, folderId);
    }
    added.push({ ...feed, folderId });
  }
  if (added.length === 0) return { state, added };
  const ids = new Set(added.map((feed) => feed.id));
  const articleIds = new Set(state.articles.map((article) => article.id));
  const articles = run.articles.filter((article) => ids.has(article.feedId) && !articleIds.has(article.id));
  return {
    state: {
      ...state,
      folders: sortFolders(folders),
      feeds: [...state.feeds, ...added],
      articles: [...articles, ...state.articles],
      ui: state.ui.starterCatalogSeen ? state.ui : { ...state.ui, starterCatalogSeen: true },
    },
    added,
  };
}
