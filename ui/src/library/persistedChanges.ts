// One change set as the host's apply_persisted_changes reads it: the records to write and the ids
// to delete, with the theme, backup settings and interface settings whole.

import type { Article, ArticleBodyChange, BackupSettings, Feed, FeedItem, Folder, Theme, UiSettings } from "./records";
import { NO_ARTICLE_BODY, holdsReaderCopy } from "./records";

export interface PersistedChanges {
  readonly upsertFolders: readonly Folder[];
  readonly deleteFolderIds: readonly string[];
  readonly upsertFeeds: readonly Feed[];
  readonly deleteFeedIds: readonly string[];
  /** The rows to write; their bodies, when they changed, are in upsertArticleBodies. */
  readonly upsertArticles: readonly Article[];
  readonly upsertArticleBodies: readonly ArticleBodyChange[];
  readonly deleteArticleIds: readonly string[];
  readonly theme: Theme | null;
  readonly backup: BackupSettings;
  readonly ui: UiSettings;
}

/**
 * A fetched article named by where the host keeps its item's texts: the item ITEM of the fetched
 * answer ANSWER, whose texts are its row's and body's, with the marks the page gives.
 */
export interface FetchedArticle {
  readonly articleId: string;
  readonly feedId: string;
  readonly answer: number;
  readonly item: number;
  readonly read: boolean;
  readonly favoriteAt: string | null;
  readonly readLaterAt: string | null;
  /** Only the body is the item's: the row is among those carried. */
  readonly rowCarried?: true;
}

/** Where the host keeps a fetched item's texts, and the texts. */
export interface KeptItem {
  readonly answer: number;
  readonly item: number;
  readonly fetched: Pick<FeedItem, "title" | "url" | "publishedAt" | "excerpt" | "content" | "imageUrl">;
}

/** The change set as it is sent: articles whose texts the host keeps are named, not carried. */
export interface WireChanges extends PersistedChanges {
  readonly fetchedArticles: readonly FetchedArticle[];
}

/** An article row as it is sent: the host writes no body from it, so the body fields go empty. */
function articleRow(article: Article): Article {
  return {
    id: article.id,
    feedId: article.feedId,
    title: article.title,
    url: article.url,
    publishedAt: article.publishedAt,
    excerpt: article.excerpt,
    imageUrl: article.imageUrl,
    ...NO_ARTICLE_BODY,
    read: article.read,
    favoriteAt: article.favoriteAt,
    readLaterAt: article.readLaterAt,
  };
}

/**
 * The change set as it goes to the host. The rows leave their bodies behind: a new article's body
 * is in upsertArticleBodies already, and a refresh of thousands of articles would otherwise carry
 * every body twice (made into text, sent and read by the host twice, for one write). An article
 * whose row and body both go, with no reader copy, and whose texts are those of an item KEPT
 * finds among what the host keeps of its fetches, goes as where that item is (fetchedArticles).
 * An article that came without its body (the host kept it: the item's content is empty here) is
 * named for its body whatever its row holds, the row carried when it is not the item's.
 */
export function wireChanges(changes: PersistedChanges, kept?: (article: Article) => KeptItem | undefined): WireChanges {
  if (!kept) return { ...changes, upsertArticles: changes.upsertArticles.map(articleRow), fetchedArticles: [] };
  const bodies = new Set(changes.upsertArticleBodies.map((body) => body.articleId));
  const named = new Set<string>();
  const upsertArticles: Article[] = [];
  const fetchedArticles: FetchedArticle[] = [];
  for (const article of changes.upsertArticles) {
    const place = bodies.has(article.id) && !holdsReaderCopy(article) ? kept(article) : undefined;
    const same = place !== undefined && sameTexts(article, place.fetched);
    if (place && (same || place.fetched.content === "")) {
      const { id: articleId, feedId, read, favoriteAt, readLaterAt } = article;
      const naming = { articleId, feedId, answer: place.answer, item: place.item, read, favoriteAt, readLaterAt };
      fetchedArticles.push(same ? naming : { ...naming, rowCarried: true });
      if (!same) upsertArticles.push(articleRow(article));
      named.add(articleId);
    } else {
      upsertArticles.push(articleRow(article));
    }
  }
  const upsertArticleBodies =
    named.size === 0 ? changes.upsertArticleBodies : changes.upsertArticleBodies.filter((body) => !named.has(body.articleId));
  return { ...changes, upsertArticles, upsertArticleBodies, fetchedArticles };
}

function sameTexts(article: Article, fetched: KeptItem["fetched"]): boolean {
  return (
    article.content === fetched.content &&
    article.title === fetched.title &&
    article.url === fetched.url &&
    article.publishedAt === fetched.publishedAt &&
    article.excerpt === fetched.excerpt &&
    article.imageUrl === fetched.imageUrl
  );
}
