// One change set as the host's apply_persisted_changes reads it: the records to write and the ids
// to delete, with the theme, backup settings and interface settings whole.

import type { Article, ArticleBodyChange, BackupSettings, Feed, Folder, Theme, UiSettings } from "./records";
import { NO_ARTICLE_BODY } from "./records";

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

/** A new article's body as the host keeps its text: the item ITEM of the fetched answer ANSWER. */
export interface FetchedBody {
  readonly articleId: string;
  readonly answer: number;
  readonly item: number;
}

/** The change set as it is sent: bodies whose text the host keeps are named, not carried. */
export interface WireChanges extends PersistedChanges {
  readonly fetchedBodies: readonly FetchedBody[];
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
 * every body twice (made into text, sent and read by the host twice, for one write). A body with
 * no reader copy whose text KEPT finds among what the host keeps of its fetches goes as where
 * that text is (fetchedBodies) instead.
 */
export function wireChanges(
  changes: PersistedChanges,
  kept?: (text: string) => Omit<FetchedBody, "articleId"> | undefined,
): WireChanges {
  const upsertArticles = changes.upsertArticles.map(articleRow);
  if (!kept) return { ...changes, upsertArticles, fetchedBodies: [] };
  const upsertArticleBodies: ArticleBodyChange[] = [];
  const fetchedBodies: FetchedBody[] = [];
  for (const body of changes.upsertArticleBodies) {
    const place = withoutReaderCopy(body) ? kept(body.content) : undefined;
    if (place) fetchedBodies.push({ articleId: body.articleId, answer: place.answer, item: place.item });
    else upsertArticleBodies.push(body);
  }
  return { ...changes, upsertArticles, upsertArticleBodies, fetchedBodies };
}

function withoutReaderCopy(body: ArticleBodyChange): boolean {
  return (
    body.readerHtml === "" &&
    body.readerTitle === "" &&
    body.readerByline === "" &&
    body.readerSiteName === "" &&
    body.readerFetchedAt === ""
  );
}
