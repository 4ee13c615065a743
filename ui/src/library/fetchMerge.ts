// Folding a fetched feed into the library: new article records, the feed's own fields, and the
// merge that keeps what the user did to known items (read, favourite, read later, reader copy).

import { cleanArticleText, cleanFeedText } from "./textCleanup";
import type { Article, Feed, FeedFetchResult } from "./records";

// The records made from answers that left their bodies out, which the host keeps: a known article
// merged from one keeps the body the page holds of it, and the bodies the page must hold are
// loaded after the merge.
const withoutBodies = new WeakSet<Article>();

/** Whether ARTICLE was made from a fetch answer that left its body out, and not changed since. */
export function cameWithoutBody(article: Article): boolean {
  return withoutBodies.has(article);
}

export function articlesFromFetch(result: FeedFetchResult, feedId: string, read: boolean): Article[] {
  const leftOut = result.bodiesLeftOut === true;
  const articles: Article[] = result.items.map((item) => ({
    id: `${feedId}:${item.id}`,
    feedId,
    title: cleanFeedText(item.title),
    url: item.url,
    publishedAt: item.publishedAt,
    excerpt: cleanArticleText(item.excerpt),
    content: leftOut ? "" : cleanArticleText(item.content),
    imageUrl: item.imageUrl,
    readerHtml: "",
    readerTitle: "",
    readerByline: "",
    readerSiteName: "",
    readerFetchedAt: "",
    read,
    favoriteAt: null,
    readLaterAt: null,
  }));
  if (leftOut) for (const article of articles) withoutBodies.add(article);
  return articles;
}

export interface FetchValidators {
  readonly etag: string;
  readonly lastModified: string;
  readonly force: boolean;
}

/** A forced refresh sends no validators, so the server answers with the whole feed. */
export function fetchValidators(feed: Pick<Feed, "etag" | "lastModified">, forced: boolean): FetchValidators {
  return forced
    ? { etag: "", lastModified: "", force: true }
    : { etag: feed.etag, lastModified: feed.lastModified, force: false };
}

/**
 * Whether a fetched icon is only the host's guess for a feed that names none: "/favicon.ico" on
 * the feed's site. An icon the site declares (a page's link, the feed's own icon) is anything else.
 */
function isGuessedIcon(result: Pick<FeedFetchResult, "faviconUrl" | "siteUrl">): boolean {
  if (result.faviconUrl === "" || result.siteUrl === "") return false;
  try {
    return new URL("/favicon.ico", result.siteUrl).href === new URL(result.faviconUrl).href;
  } catch {
    return false;
  }
}

export function mergeFetchResult(feed: Feed, result: FeedFetchResult, now: string): Feed {
  // A refresh reads the feed alone, which seldom names an icon: the host's guess must not replace
  // an icon found on the site's page when the source was added.
  const keepIcon = result.faviconUrl === "" || (feed.faviconUrl !== "" && isGuessedIcon(result));
  return {
    ...feed,
    siteUrl: result.siteUrl !== "" ? result.siteUrl : feed.siteUrl,
    faviconUrl: keepIcon ? feed.faviconUrl : result.faviconUrl,
    useFavicon: feed.useFavicon || (feed.faviconUrl === "" && result.faviconUrl !== ""),
    status: "ok",
    lastUpdated: now,
    historyExhausted: result.notModified ? feed.historyExhausted : false,
    etag: result.etag !== "" ? result.etag : feed.etag,
    lastModified: result.lastModified !== "" ? result.lastModified : feed.lastModified,
  };
}

// The ids of an article list, kept with the list a merge made last: a refresh merges batch after
// batch into the list the one before made, so the ids are gathered once per refresh and then grow
// with what each merge adds, instead of the whole list being gone over for every batch. A list
// hands its ids on to the list merged from it; a merge into any other list gathers them anew.
const listIds = new WeakMap<readonly Article[], Set<string>>();

function idsOf(articles: readonly Article[]): Set<string> {
  let ids = listIds.get(articles);
  if (!ids) listIds.set(articles, (ids = new Set(articles.map((article) => article.id))));
  return ids;
}

/** Whether LIST holds an article of id ID (its ids gathered once, as a merge into it gathers them). */
export function listHolds(list: readonly Article[], id: string): boolean {
  return idsOf(list).has(id);
}

/** LIST holds the same ids as FROM (only records of it replaced): FROM's ids, if gathered, go to it. */
export function handOnListIds(from: readonly Article[], list: readonly Article[]): void {
  const ids = listIds.get(from);
  if (!ids || from === list) return;
  listIds.delete(from);
  listIds.set(list, ids);
}

/**
 * Folds fetched articles into the list: the new ones first (in incoming order), or from FRESH_AT
 * on when given (a refresh puts each batch after the batches before it), then the list in its own
 * order, a known article replaced by its fetched twin with the user's marks and reader copy kept.
 * Known articles are told by the list's ids; the list is gone over only when some are known.
 */
export function mergeFetchedItems(articles: readonly Article[], incoming: readonly Article[], freshAt = 0): Article[] {
  const byId = new Map<string, Article>();
  for (const article of incoming) byId.set(article.id, article);
  const ids = idsOf(articles);
  const fresh: Article[] = [];
  for (const [id, article] of byId) if (!ids.has(id)) fresh.push(article);
  const merged =
    fresh.length === byId.size
      ? articles
      : articles.map((existing) => {
          const twin = byId.get(existing.id);
          if (!twin) return existing;
          const bodiless = withoutBodies.has(twin);
          const record = {
            ...twin,
            content: bodiless ? existing.content : twin.content,
            readerHtml: existing.readerHtml,
            readerTitle: existing.readerTitle,
            readerByline: existing.readerByline,
            readerSiteName: existing.readerSiteName,
            readerFetchedAt: existing.readerFetchedAt,
            read: existing.read,
            favoriteAt: existing.favoriteAt,
            readLaterAt: existing.readLaterAt,
          };
          if (bodiless) withoutBodies.add(record);
          return record;
        });
  const at = Math.min(Math.max(freshAt, 0), merged.length);
  const result =
    fresh.length > 0
      ? merged.slice(0, at).concat(fresh, merged.slice(at))
      : merged === articles
        ? articles.slice()
        : (merged as Article[]);
  listIds.delete(articles);
  for (const article of fresh) ids.add(article.id);
  listIds.set(result, ids);
  return result;
}
