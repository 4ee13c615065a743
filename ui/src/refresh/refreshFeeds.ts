// Refreshing feeds: six fetches at a time, batch after batch; results that a later action made
// stale are dropped; what is current is merged into the latest library in one update.

import { articlesFromFetch, fetchValidators, mergeFetchResult, mergeFetchedItems } from "../library/fetchMerge";
import { isoNow } from "../library/records";
import type { Article, Feed, FeedFetchResult, Snapshot } from "../library/records";
import type { FetchToken, FetchTokens } from "./fetchTokens";

export const REFRESH_BATCH_SIZE = 6;

export type FetchFeed = (url: string, etag: string, lastModified: string, force: boolean) => Promise<FeedFetchResult>;

export interface LibraryAccess {
  get(): Snapshot;
  update(change: (state: Snapshot) => Snapshot): void;
}

export interface RefreshDeps {
  readonly library: LibraryAccess;
  readonly fetchFeed: FetchFeed;
  readonly tokens: FetchTokens;
  readonly now?: () => Date;
}

export interface RefreshCounts {
  readonly successCount: number;
  readonly errorCount: number;
}

type Outcome =
  | {
      readonly feedId: string;
      readonly token: FetchToken;
      readonly ok: true;
      readonly result: FeedFetchResult;
      readonly articles: Article[];
    }
  | { readonly feedId: string; readonly token: FetchToken; readonly ok: true; readonly stale: true }
  | { readonly feedId: string; readonly token: FetchToken; readonly ok: false; readonly error: unknown };

function setStatus(state: Snapshot, ids: ReadonlySet<string>, status: Feed["status"]): Snapshot {
  let changed = false;
  const feeds = state.feeds.map((feed) => {
    if (!ids.has(feed.id) || feed.status === status) return feed;
    changed = true;
    return { ...feed, status };
  });
  return changed ? { ...state, feeds } : state;
}

async function fetchOne(deps: RefreshDeps, feed: Feed, token: FetchToken, forced: boolean): Promise<Outcome> {
  const validators = fetchValidators(feed, forced);
  try {
    const result = await deps.fetchFeed(feed.url, validators.etag, validators.lastModified, validators.force);
    if (!deps.tokens.fetchTokenCurrent(feed.id, token)) return { feedId: feed.id, token, ok: true, stale: true };
    deps.tokens.clearRetryWait(feed.id);
    return { feedId: feed.id, token, ok: true, result, articles: articlesFromFetch(result, feed.id, false) };
  } catch (error) {
    return { feedId: feed.id, token, ok: false, error };
  }
}

export async function refreshFeeds(deps: RefreshDeps, feeds: readonly Feed[], forced = true): Promise<RefreshCounts> {
  if (feeds.length === 0) return { successCount: 0, errorCount: 0 };
  const tokens = new Map(feeds.map((feed) => [feed.id, deps.tokens.takeFetchToken(feed.id, "refresh")]));
  deps.library.update((state) => setStatus(state, new Set(tokens.keys()), "refreshing"));

  const outcomes: Outcome[] = [];
  for (let start = 0; start < feeds.length; start += REFRESH_BATCH_SIZE) {
    const batch = feeds.slice(start, start + REFRESH_BATCH_SIZE);
    outcomes.push(...(await Promise.all(batch.map((feed) => fetchOne(deps, feed, tokens.get(feed.id)!, forced)))));
  }

  const current = (outcome: Outcome) => deps.tokens.fetchTokenCurrent(outcome.feedId, outcome.token);
  const live = outcomes.filter((outcome) => current(outcome) && !("stale" in outcome));
  const fetched = live.filter((outcome): outcome is Extract<Outcome, { result: FeedFetchResult }> => "result" in outcome);

  if (fetched.some((outcome) => outcome.articles.length > 0)) {
    deps.library.update((state) => {
      // Tested again here: an unsubscribe or restore may have come between the fetch and this update.
      const incoming = fetched.filter(current).flatMap((outcome) => outcome.articles);
      return incoming.length === 0 ? state : { ...state, articles: mergeFetchedItems(state.articles, incoming) };
    });
  }

  const time = isoNow(deps.now ? deps.now() : new Date());
  deps.library.update((state) => {
    const byFeed = new Map(live.filter(current).map((outcome) => [outcome.feedId, outcome]));
    if (byFeed.size === 0) return state;
    const feedsNext = state.feeds.map((feed) => {
      const outcome = byFeed.get(feed.id);
      if (!outcome) return feed;
      return "result" in outcome ? mergeFetchResult(feed, outcome.result, time) : { ...feed, status: "error" as const };
    });
    return { ...state, feeds: feedsNext };
  });

  const successCount = live.filter((outcome) => outcome.ok).length;
  return { successCount, errorCount: live.length - successCount };
}
