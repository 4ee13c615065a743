// Older feed pages: when the list has shown everything it holds, the feeds of the view are asked
// for the next page of their own address (as `page`, then `paged`), and what is older than
// anything known of the feed is added, already read. Failures are not shown: a feed whose two
// requests failed waits a minute before it is tried again.

import { articlesFromFetch } from "../library/fetchMerge";
import { StateCell } from "../library/stateCell";
import type { Article, Feed, FeedFetchResult } from "../library/records";
import { normalizeFeedAddress } from "../library/feedAddress";
import type { FetchTokens } from "./fetchTokens";
import type { LibraryAccess } from "./refreshFeeds";
import type { Clock } from "../clock/clock";

export const LAST_HISTORY_PAGE = 500;
export const PARALLEL_HISTORY_FEEDS = 4;
export const HISTORY_RETRY_WAIT_MS = 60_000;
const PAGE_NAMES = ["page", "paged"] as const;

/** The view as the scope rule reads it: the selection key and the two filters. */
export interface PagingView {
  readonly selection: string;
  readonly search: string;
  readonly dateFilter: { readonly mode: string };
}

/** The name of one `key=value` part of a query, as the site reads it. */
function parameterName(part: string): string {
  const key = part.split("=", 1)[0]!;
  try {
    return decodeURIComponent(key.replace(/\+/g, " "));
  } catch {
    return key;
  }
}

/**
 * The feed's address with the page number as `name`; the other of the two names is dropped. The
 * rest of the query goes out exactly as it was written: a site may read `a%20b` and `a+b`, or
 * `x,y` and `x%2Cy`, as different things.
 */
export function pageAddress(address: string, page: number, name: "page" | "paged"): string {
  const url = new URL(address);
  const other = name === "page" ? "paged" : "page";
  const parts: string[] = [];
  let placed = false;
  for (const part of url.search.slice(1).split("&")) {
    if (part === "") continue;
    const key = parameterName(part);
    if (key === other) continue;
    if (key === name) {
      if (!placed) parts.push(`${name}=${page}`);
      placed = true;
      continue;
    }
    parts.push(part);
  }
  if (!placed) parts.push(`${name}=${page}`);
  // In a written address the first "#" starts the fragment and the first "?" the query.
  const [beforeFragment = "", ...fragment] = url.href.split("#");
  const base = beforeFragment.split("?", 1)[0]!;
  return `${base}?${parts.join("&")}${fragment.length > 0 ? `#${fragment.join("#")}` : ""}`;
}

/** The subscribed feeds whose older pages the view can show. */
export function scopeFeeds(feeds: readonly Feed[], view: PagingView): Feed[] {
  if (view.search !== "" || view.dateFilter.mode !== "any") return [];
  const subscribed = feeds.filter((feed) => feed.subscribed);
  if (view.selection === "all") return subscribed;
  if (view.selection.startsWith("feed:")) return subscribed.filter((feed) => `feed:${feed.id}` === view.selection);
  if (view.selection.startsWith("folder:")) return subscribed.filter((feed) => `folder:${feed.folderId}` === view.selection);
  return [];
}

export function canPage(feed: Feed): boolean {
  return !feed.historyExhausted && feed.historyPage < LAST_HISTORY_PAGE;
}

export interface OlderPagesDeps {
  readonly library: LibraryAccess;
  readonly fetchFeed: (url: string, etag: string, lastModified: string, force: boolean) => Promise<FeedFetchResult>;
  readonly tokens: FetchTokens;
  readonly clock: Clock;
  /** A page brought older items for a load started in this view: the list shows 50 more. */
  readonly pageAdded: (viewKey: string) => void;
}

export interface OlderPagesState {
  /** The view key a load runs for, or null. */
  readonly loadingKey: string | null;
  /** Raised to make the list test its end again. */
  readonly retryTick: number;
}

type PageOutcome = "stale" | "added" | "exhausted" | "failed";

function timeOf(text: string): number {
  return Date.parse(text);
}

export class OlderPages extends StateCell<OlderPagesState> {
  private loadNumber = 0;

  constructor(private readonly deps: OlderPagesDeps) {
    super({ loadingKey: null, retryTick: 0 });
  }

  private now(): number {
    return this.deps.clock.now();
  }

  retryWait(feedId: string): number {
    const wait = this.deps.tokens.retryWait(feedId);
    return typeof wait === "number" ? wait : 0;
  }

  readyNow(feed: Feed): boolean {
    return canPage(feed) && feed.status !== "refreshing" && this.retryWait(feed.id) <= this.now();
  }

  /** What the list's end trigger compares: each scope feed's page, exhaustion, status and wait. */
  pagingState(view: PagingView): string {
    return scopeFeeds(this.deps.library.get().feeds, view)
      .map((feed) => [feed.id, feed.historyPage, feed.historyExhausted ? 1 : 0, feed.status, this.retryWait(feed.id)].join(":"))
      .join("|");
  }

  /** For the list's status line: whether the view has feeds to page and whether any can still give more. */
  status(view: PagingView): { readonly hasScope: boolean; readonly anyCanPage: boolean; readonly anyReady: boolean } {
    const scope = scopeFeeds(this.deps.library.get().feeds, view);
    return { hasScope: scope.length > 0, anyCanPage: scope.some(canPage), anyReady: scope.some((feed) => this.readyNow(feed)) };
  }

  /**
   * When the earliest future wait of the view's pageable feeds has passed, the list is told to
   * test its end again. Answers the cancel of the timer (nothing to cancel when no wait is due).
   */
  scheduleRetry(view: PagingView): () => void {
    const now = this.now();
    const waits = scopeFeeds(this.deps.library.get().feeds, view)
      .filter((feed) => feed.status !== "refreshing" && canPage(feed))
      .map((feed) => this.retryWait(feed.id))
      .filter((wait) => wait > now);
    if (waits.length === 0) return () => undefined;
    const timer = setTimeout(
      () => this.set({ retryTick: this.get().retryTick + 1 }),
      Math.max(50, Math.min(...waits) - now + 50),
    );
    return () => clearTimeout(timer);
  }

  /**
   * A restore replaced the library: the load under way is stale (its fetch tokens were taken
   * back), so its loading mark goes now and the list tests its end against the new library.
   */
  clearLoading(): void {
    if (this.get().loadingKey === null) return;
    this.loadNumber += 1;
    this.set({ loadingKey: null, retryTick: this.get().retryTick + 1 });
  }

  async loadOlderPages(view: PagingView, viewKey: string): Promise<void> {
    if (this.get().loadingKey !== null) return;
    const candidates = scopeFeeds(this.deps.library.get().feeds, view)
      .filter((feed) => this.readyNow(feed))
      .map((feed, index) => ({ feed, index }))
      .sort((a, b) => a.feed.historyPage - b.feed.historyPage || a.index - b.index)
      .map((entry) => entry.feed);
    if (candidates.length === 0) return;
    // A restore lets a new load start while the stale one still waits for its answers: only the
    // load that is current may end the loading mark, or a third would start beside the second.
    const load = ++this.loadNumber;
    this.set({ loadingKey: viewKey });
    try {
      await Promise.all(candidates.slice(0, PARALLEL_HISTORY_FEEDS).map((feed) => this.loadFeedPage(feed, viewKey)));
    } finally {
      if (load === this.loadNumber) this.set({ loadingKey: null, retryTick: this.get().retryTick + 1 });
    }
  }

  private async loadFeedPage(feed: Feed, viewKey: string): Promise<PageOutcome> {
    const { tokens, library } = this.deps;
    const token = tokens.takeFetchToken(feed.id, "history");
    const own = library.get().articles.filter((article) => article.feedId === feed.id);
    const knownIds = new Set(own.map((article) => article.id));
    const knownAddresses = new Set(own.map((article) => normalizeFeedAddress(article.url)).filter((url) => url !== ""));
    const times = own.map((article) => timeOf(article.publishedAt)).filter((time) => !Number.isNaN(time));
    const oldest = times.length > 0 ? Math.min(...times) : null;
    const next = feed.historyPage + 1;

    let fetched = false;
    let retained: Article[] = [];
    for (const name of PAGE_NAMES) {
      let result: FeedFetchResult;
      try {
        result = await this.deps.fetchFeed(pageAddress(feed.url, next, name), "", "", false);
      } catch {
        continue;
      }
      if (!tokens.fetchTokenCurrent(feed.id, token)) return "stale";
      fetched = true;
      tokens.clearRetryWait(feed.id);
      const pageIds = new Set<string>();
      const pageAddresses = new Set<string>();
      retained = articlesFromFetch(result, feed.id, true).filter((article) => {
        const address = normalizeFeedAddress(article.url);
        const repeated = pageIds.has(article.id) || (address !== "" && pageAddresses.has(address));
        pageIds.add(article.id);
        if (address !== "") pageAddresses.add(address);
        if (repeated || knownIds.has(article.id) || (address !== "" && knownAddresses.has(address))) return false;
        const time = timeOf(article.publishedAt);
        return Number.isNaN(time) || oldest === null || time < oldest;
      });
      if (retained.length > 0) break;
    }
    if (!tokens.fetchTokenCurrent(feed.id, token)) return "stale";

    if (retained.length > 0) {
      library.update((state) => {
        if (!tokens.fetchTokenCurrent(feed.id, token)) return state;
        const ids = new Set(state.articles.map((article) => article.id));
        const addresses = new Set(
          state.articles.filter((article) => article.feedId === feed.id).map((article) => normalizeFeedAddress(article.url)),
        );
        addresses.delete("");
        const added = retained.filter((article) => !ids.has(article.id) && !addresses.has(normalizeFeedAddress(article.url)));
        const feeds = state.feeds.map((entry) =>
          entry.id === feed.id ? { ...entry, historyPage: next, historyExhausted: false } : entry,
        );
        return { ...state, feeds, articles: added.length > 0 ? [...state.articles, ...added] : state.articles };
      });
      this.deps.pageAdded(viewKey);
      return "added";
    }
    if (fetched) {
      library.update((state) => {
        if (!tokens.fetchTokenCurrent(feed.id, token)) return state;
        const feeds = state.feeds.map((entry) => (entry.id === feed.id ? { ...entry, historyExhausted: true } : entry));
        return { ...state, feeds };
      });
      return "exhausted";
    }
    tokens.setRetryWait(feed.id, this.now() + HISTORY_RETRY_WAIT_MS);
    return "failed";
  }
}
