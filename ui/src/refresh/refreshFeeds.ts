// Refreshing feeds: six fetches at a time, batch after batch, a batch sent once the one before it
// is answered, which the page reads while the new batch is on its way; results that a later action
// made stale are dropped; what is current is merged into the latest library as each batch ends and
// written at once, so that a crash mid-refresh keeps what was fetched. The page's thread is the one
// that takes the host's answers and sends the next batch, so what it does between two batches is
// kept short: one batch's merge and change set, never a long task that the next batch would wait
// behind. The window draws those merges at most every DRAW_EVERY_MS: a drawing of a big library
// holds the page's thread for a few hundred milliseconds, so a refresh that ends within a few
// seconds is drawn at its start and at its end only, and the end once what it fetched is written,
// so that the window never shows the refresh done before the store holds it.
import { articlesFromFetch, fetchValidators, listHolds, mergeFetchResult, mergeFetchedItems } from "../library/fetchMerge";
import { isoNow } from "../library/records";
import type { Article, Feed, FeedFetchResult, Snapshot } from "../library/records";
import type { FetchToken, FetchTokens } from "./fetchTokens";
import { currentDate } from "../clock/clock";
import type { Clock } from "../clock/clock";

export const REFRESH_BATCH_SIZE = 6;
/** How long merged batches may wait to be drawn. */
export const DRAW_EVERY_MS = 5000;

/**
 * Fetches a feed; REFRESHED_FEED_ID names the feed a refresh fetches for, whose answer may then
 * leave the items' bodies out (bodiesLeftOut): the host keeps them for the write.
 */
export type FetchFeed = (
  url: string,
  etag: string,
  lastModified: string,
  force: boolean,
  refreshedFeedId?: string,
) => Promise<FeedFetchResult>;

export interface LibraryAccess {
  get(): Snapshot;
  /** A change the window draws at once. */
  update(change: (state: Snapshot) => Snapshot): void;
}

/** The library as a refresh changes it: its merges between two drawings are not drawn. */
export interface RefreshedLibrary extends LibraryAccess {
  /** A change the window draws with the next drawn one or draw(). */
  updateUndrawn(change: (state: Snapshot) => Snapshot): void;
  /** Draws the changes not drawn yet. */
  draw(): void;
}

export interface RefreshDeps {
  readonly library: RefreshedLibrary;
  readonly fetchFeed: FetchFeed;
  readonly tokens: FetchTokens;
  /** The update times, and the steady count the merges are spaced by. */
  readonly clock: Clock;
  /**
   * Told after each merge: the persistence driver writes it without waiting for the end. Answers
   * once the store holds what was merged (or its write has failed); the refresh's end is drawn then.
   */
  readonly batchMerged?: () => Promise<void> | void;
  /**
   * Told after each merge of the articles it brought that came without their bodies: the page
   * loads those it must hold (the newest, those it loaded). Answers once they are loaded.
   */
  readonly bodiesLeftOut?: (articleIds: readonly string[]) => Promise<void>;
  /** Told at the end of the answers kept on the host that brought nothing new, which no write names. */
  readonly releaseFetched?: (answers: readonly number[]) => void;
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

/** A fetch's answer as it came, before the page has read it. */
type Answer =
  | { readonly feedId: string; readonly token: FetchToken; readonly ok: true; readonly result: FeedFetchResult }
  | { readonly feedId: string; readonly token: FetchToken; readonly ok: false; readonly error: unknown };

async function fetchAnswer(deps: RefreshDeps, feed: Feed, token: FetchToken, forced: boolean): Promise<Answer> {
  const validators = fetchValidators(feed, forced);
  try {
    const result = await deps.fetchFeed(feed.url, validators.etag, validators.lastModified, validators.force, feed.id);
    return { feedId: feed.id, token, ok: true, result };
  } catch (error) {
    return { feedId: feed.id, token, ok: false, error };
  }
}

function outcomeOf(deps: RefreshDeps, answer: Answer): Outcome {
  if (!answer.ok) return answer;
  const { feedId, token, result } = answer;
  if (!deps.tokens.fetchTokenCurrent(feedId, token)) return { feedId, token, ok: true, stale: true };
  deps.tokens.clearRetryWait(feedId);
  // The feed's own fields are all the merge reads of the answer past its articles: the parsed items
  // are let go here rather than held until the batch is merged.
  return { feedId, token, ok: true, result: { ...result, items: [] }, articles: articlesFromFetch(result, feedId, false) };
}

/** What is kept of an outcome once its batch was merged: enough to count it at the end. */
interface Settled {
  readonly feedId: string;
  readonly token: FetchToken;
  readonly ok: boolean;
  readonly stale: boolean;
}

/** The last new article the refresh's merges put into the list, and where it was put. */
interface FreshEnd {
  readonly id: string;
  readonly index: number;
}

/**
 * Where the next batch's new articles go: after the last one the earlier merges brought. It is
 * told by its id, not by its record: once written, a fetched article past the newest is replaced
 * by its twin without a body, so the record merged may no longer be in the list. It is looked for
 * where it was put first, and only when something else moved it is the list gone over.
 */
function freshStart(articles: readonly Article[], end: FreshEnd | null): number {
  if (end === null) return 0;
  if (articles[end.index]?.id === end.id) return end.index + 1;
  return articles.findIndex((article) => article.id === end.id) + 1;
}

/**
 * Merges the current outcomes of one batch into the latest library in one update: the fetched
 * articles (the new ones after those the earlier merges of this refresh brought, so that the list
 * ends in the order one merge of every batch would give), and the feeds' own fields; the window
 * draws it when told. Answers the last new article it put into the list, or LAST_FRESH when none.
 * Tells NAMED of each answer kept on the host that brought a new article, which a write will name.
 */
function mergeBatch(
  deps: RefreshDeps,
  outcomes: readonly Outcome[],
  lastFresh: FreshEnd | null,
  named: (keptTexts: number) => void,
): FreshEnd | null {
  const current = (outcome: Outcome) => deps.tokens.fetchTokenCurrent(outcome.feedId, outcome.token);
  const live = outcomes.filter((outcome) => current(outcome) && !("stale" in outcome));
  if (live.length === 0) return lastFresh;
  const time = isoNow(currentDate(deps.clock));
  let last = lastFresh;
  deps.library.updateUndrawn((state) => {
    // Tested again here: an unsubscribe or restore may have come between the fetch and this update.
    const landing = live.filter(current);
    if (landing.length === 0) return state;
    const incoming = landing.flatMap((outcome) => ("result" in outcome ? outcome.articles : []));
    for (const outcome of landing) {
      if (!("result" in outcome) || outcome.result.keptTexts === undefined) continue;
      if (outcome.articles.some((article) => !listHolds(state.articles, article.id))) named(outcome.result.keptTexts);
    }
    let articles = state.articles;
    if (incoming.length > 0) {
      const at = freshStart(state.articles, last);
      articles = mergeFetchedItems(state.articles, incoming, at);
      const added = articles.length - state.articles.length;
      if (added > 0) last = { id: articles[at + added - 1]!.id, index: at + added - 1 };
    }
    const byFeed = new Map(landing.map((outcome) => [outcome.feedId, outcome]));
    const feeds = state.feeds.map((feed) => {
      const outcome = byFeed.get(feed.id);
      if (!outcome) return feed;
      return "result" in outcome ? mergeFetchResult(feed, outcome.result, time) : { ...feed, status: "error" as const };
    });
    return { ...state, articles, feeds };
  });
  return last;
}

export async function refreshFeeds(deps: RefreshDeps, feeds: readonly Feed[], forced = true): Promise<RefreshCounts> {
  if (feeds.length === 0) return { successCount: 0, errorCount: 0 };
  const tokens = new Map(feeds.map((feed) => [feed.id, deps.tokens.takeFetchToken(feed.id, "refresh")]));
  const fetchBatch = (start: number) =>
    Promise.all(
      feeds.slice(start, start + REFRESH_BATCH_SIZE).map((feed) => fetchAnswer(deps, feed, tokens.get(feed.id)!, forced)),
    );
  // The first batch goes out before the feeds are drawn as refreshing: that drawing of every row
  // of the sources pane holds the page's thread while the host fetches, instead of before.
  let next = fetchBatch(0);
  deps.library.update((state) => setStatus(state, new Set(tokens.keys()), "refreshing"));

  const clock = () => deps.clock.elapsed();
  const settled: Settled[] = [];
  const keptAnswers: number[] = [];
  const namedAnswers = new Set<number>();
  const bodyLoads: Promise<void>[] = [];
  let lastFresh: FreshEnd | null = null;
  let drawnAt = clock();
  for (let start = 0; start < feeds.length; start += REFRESH_BATCH_SIZE) {
    const answers = await next;
    const last = start + REFRESH_BATCH_SIZE >= feeds.length;
    // The next batch goes out before this one is read, merged and written, so that the page does
    // that while the host fetches, instead of the host waiting for the page between batches.
    if (!last) next = fetchBatch(start + REFRESH_BATCH_SIZE);
    for (const answer of answers) {
      if (answer.ok && answer.result.bodiesLeftOut === true && answer.result.keptTexts !== undefined) {
        keptAnswers.push(answer.result.keptTexts);
      }
    }
    const outcomes = answers.map((answer) => outcomeOf(deps, answer));
    for (const outcome of outcomes) {
      settled.push({ feedId: outcome.feedId, token: outcome.token, ok: outcome.ok, stale: "stale" in outcome });
    }
    lastFresh = mergeBatch(deps, outcomes, lastFresh, (answer) => namedAnswers.add(answer));
    const leftOut = outcomes.flatMap((outcome) =>
      "result" in outcome && outcome.result.bodiesLeftOut === true ? outcome.articles.map((article) => article.id) : [],
    );
    if (leftOut.length > 0 && deps.bodiesLeftOut) bodyLoads.push(deps.bodiesLeftOut(leftOut));
    // Written before it is drawn: the store takes it while the page draws.
    const written = deps.batchMerged?.();
    if (last) {
      await written;
      deps.library.draw();
      // What was fetched is written, and the bodies the page holds are loaded: the host may let go
      // of the answers that brought nothing new, which no write names. Those that did are let go
      // of by the write that stores them, should that come only later.
      const quiet = keptAnswers.filter((answer) => !namedAnswers.has(answer));
      if (quiet.length > 0 && deps.releaseFetched) {
        const release = deps.releaseFetched;
        void Promise.allSettled(bodyLoads).then(() => release(quiet));
      }
    } else if (clock() - drawnAt >= DRAW_EVERY_MS) {
      deps.library.draw();
      drawnAt = clock();
    }
  }

  const live = settled.filter((outcome) => deps.tokens.fetchTokenCurrent(outcome.feedId, outcome.token) && !outcome.stale);
  const successCount = live.filter((outcome) => outcome.ok).length;
  return { successCount, errorCount: live.length - successCount };
}
