// The library as the page holds it: plain immutable records. A record is replaced, never mutated,
// whenever it changes, so the change-set builder can skip untouched records by identity.

export type Theme = "light" | "dark";
export type Locale = "ru" | "en";
export type FeedDensity = "comfortable" | "compact" | "ultra";
export type FontChoice = "pt-mono" | "jetbrains-mono" | "ibm-plex-mono" | "system";
export type ViewMode = "rss" | "reader" | "site";
export type FeedStatus = "ok" | "error" | "refreshing";

export interface Folder {
  readonly id: string;
  readonly name: string;
  readonly position: number;
  readonly createdAt: string;
}

export interface Feed {
  readonly id: string;
  readonly name: string;
  readonly url: string;
  readonly siteUrl: string;
  readonly folderId: string;
  readonly icon: string;
  readonly color: string;
  readonly faviconUrl: string;
  readonly useFavicon: boolean;
  readonly status: FeedStatus;
  readonly lastUpdated: string;
  readonly historyPage: number;
  readonly historyExhausted: boolean;
  readonly subscribed: boolean;
  readonly etag: string;
  readonly lastModified: string;
}

export interface Article {
  readonly id: string;
  readonly feedId: string;
  readonly title: string;
  readonly url: string;
  readonly publishedAt: string;
  readonly excerpt: string;
  readonly content: string;
  readonly imageUrl: string;
  readonly readerHtml: string;
  readonly readerTitle: string;
  readonly readerByline: string;
  readonly readerSiteName: string;
  readonly readerFetchedAt: string;
  readonly read: boolean;
  readonly favoriteAt: string | null;
  readonly readLaterAt: string | null;
}

/** The fields of an article that are its body: stored apart from its row and loaded on demand. */
export const ARTICLE_BODY_FIELDS = [
  "content",
  "readerHtml",
  "readerTitle",
  "readerByline",
  "readerSiteName",
  "readerFetchedAt",
] as const satisfies readonly (keyof Article)[];

/** The body fields of an article whose body the page does not hold, as the first load leaves them. */
export const NO_ARTICLE_BODY: Pick<Article, (typeof ARTICLE_BODY_FIELDS)[number]> = {
  content: "",
  readerHtml: "",
  readerTitle: "",
  readerByline: "",
  readerSiteName: "",
  readerFetchedAt: "",
};

/**
 * Whether the page holds any of the article's body. The fields are named one by one: each write
 * of a refresh asks this of every article in the library.
 */
export function holdsArticleBody(article: Article): boolean {
  return article.content !== "" || holdsReaderCopy(article);
}

/** Whether the page holds any of the article's reader copy, named field by field as above. */
export function holdsReaderCopy(article: Article): boolean {
  return (
    article.readerHtml !== "" ||
    article.readerTitle !== "" ||
    article.readerByline !== "" ||
    article.readerSiteName !== "" ||
    article.readerFetchedAt !== ""
  );
}

/** The stored body of one article: what `load_article_body` answers and body upserts carry. */
export interface ArticleBodyChange {
  readonly articleId: string;
  readonly content: string;
  readonly readerHtml: string;
  readonly readerTitle: string;
  readonly readerByline: string;
  readonly readerSiteName: string;
  readonly readerFetchedAt: string;
}

export interface BackupSettings {
  readonly automatic: boolean;
  readonly directory: string;
  readonly lastBackupAt: string | null;
}

export type FlagMap = Readonly<Record<string, boolean>>;

export interface UiSettings {
  readonly locale: Locale;
  readonly starterCatalogSeen: boolean;
  readonly feedDensity: FeedDensity;
  readonly groupSimilar: boolean;
  readonly refreshFeedsOnStartup: boolean;
  readonly periodicRefreshEnabled: boolean;
  readonly refreshIntervalMinutes: number;
  readonly sourcesPaneWidth: number;
  readonly articlesPaneWidth: number;
  readonly textScale: number;
  readonly lightScheme: string;
  readonly darkScheme: string;
  readonly adBlockEnabled: boolean;
  readonly darkenWebsites: boolean;
  readonly sourceWebsiteDarkModes: FlagMap;
  readonly sourceWebsiteAudioModes: FlagMap;
  readonly sourceWebsiteMobileModes: FlagMap;
  readonly sourceWebsiteAdBlockModes: FlagMap;
  readonly sourceWebsiteZoomLevels: Readonly<Record<string, number>>;
  readonly rememberSourceViewModes: boolean;
  readonly sourceViewModes: Readonly<Record<string, ViewMode>>;
  readonly cacheLimitMb: number;
  readonly hotkeysEnabled: boolean;
  readonly fontChoice: FontChoice;
  readonly systemFontFamily: string;
  readonly sidebarFeedHeight: number;
  readonly sidebarLibraryHeight: number;
  readonly sidebarFoldersHeight: number;
}

/** The whole library; its JSON form is the host's `PersistedState`. */
export interface Snapshot {
  readonly folders: readonly Folder[];
  readonly feeds: readonly Feed[];
  readonly articles: readonly Article[];
  readonly theme: Theme | null;
  readonly backup: BackupSettings;
  readonly ui: UiSettings;
}

export interface FeedItem {
  readonly id: string;
  readonly title: string;
  readonly url: string;
  readonly publishedAt: string;
  readonly excerpt: string;
  readonly content: string;
  readonly imageUrl: string;
}

export interface FeedFetchResult {
  readonly title: string;
  readonly feedUrl: string;
  readonly siteUrl: string;
  readonly faviconUrl: string;
  readonly notModified: boolean;
  readonly etag: string;
  readonly lastModified: string;
  readonly items: readonly FeedItem[];
  /** The number under which the host keeps the items' texts for the change sets that store them. */
  readonly keptTexts?: number;
  /** The items came without their bodies (their content is empty): the host keeps them. */
  readonly bodiesLeftOut?: boolean;
}

export const DEFAULT_BACKUP: BackupSettings = { automatic: false, directory: "", lastBackupAt: null };

/** A favourite or read-later article: kept when its feed goes and never trimmed from the cache. */
export function isLibraryItem(article: Pick<Article, "favoriteAt" | "readLaterAt">): boolean {
  return article.favoriteAt !== null || article.readLaterAt !== null;
}

/** ISO time in UTC with milliseconds, the form of every time the page itself makes. */
export function isoNow(now: Date): string {
  return now.toISOString();
}
