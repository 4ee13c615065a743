// The page's host command client: one wrapper per host command, with the argument keys the host
// decodes. Outside the application shell the wrappers answer what a page without a host can: an
// empty library, zero cache figures, do-nothing subscriptions, and refusals for the rest.

import type { ShellApi, Unlisten } from "./api";
import { detectRegion } from "../library/region";
import { NO_ARTICLE_BODY } from "../library/records";
import type { ArticleBodyChange, FeedFetchResult, Locale, Snapshot } from "../library/records";
import { SlowOperationLog } from "./perfLog";
import type { Clock } from "../clock/clock";
import type { PersistedChanges } from "../library/persistedChanges";
import { FetchedTexts } from "./fetchedTexts";

export interface OpenedFile {
  readonly path: string;
  readonly name: string;
  readonly content: string;
}

export interface DatabaseLocationInfo {
  readonly path: string;
  readonly directory: string;
  readonly defaultDirectory: string;
  readonly isDefault: boolean;
  readonly exists: boolean;
  readonly sizeBytes: number;
}

export interface DatabaseRelocationResult {
  readonly location: DatabaseLocationInfo;
  readonly previousDatabasePath: string;
  readonly displacedDatabasePath: string | null;
}

export interface FullArticlePage {
  readonly html: string;
  readonly finalUrl: string;
}

export interface ContentBlockerStatus {
  readonly source: "builtin" | "downloaded";
  readonly ruleCount: number;
  readonly byteCount: number;
  readonly updatedAt: string | null;
  readonly filterNames: readonly string[];
  readonly blockedRequests: number;
  readonly updateRecommended: boolean;
}

export const BUILTIN_CONTENT_BLOCKER_STATUS: ContentBlockerStatus = {
  source: "builtin",
  ruleCount: 23,
  byteCount: 0,
  updatedAt: null,
  filterNames: ["_kavri built-in filter"],
  blockedRequests: 0,
  updateRecommended: true,
};

export const BROWSER_CACHE_STAT_KEYS = [
  "browserHttpBytes",
  "browserCodeBytes",
  "browserGpuBytes",
  "browserServiceBytes",
  "browserTemporaryBytes",
  "browserSiteDataBytes",
  "browserProfileBytes",
] as const;

export type BrowserCacheStats = Readonly<Record<(typeof BROWSER_CACHE_STAT_KEYS)[number], number>>;

export interface ArticleExternalUrl {
  readonly url: string;
  readonly sameSite: boolean;
  readonly kind: "link" | "search";
}

export type ZoomRequest = "in" | "out" | "reset";

export interface ArticleWebviewBounds {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

export interface ArticleContentBlockerConfig {
  readonly enabled: boolean;
  readonly articleUrl: string;
  readonly darkModeEnabled: boolean;
  readonly darkModeScript: string | null;
  readonly contextMenuScript: string;
  readonly contextMenuToken: string;
  readonly muted: boolean;
}

const EMBEDDED_BROWSER_OUTSIDE: readonly [string, string] = [
  "Встроенный браузер доступен только в локальном приложении.",
  "The embedded browser is available only in the local desktop app.",
];
const FILTER_UPDATE_OUTSIDE = "Обновление фильтров доступно только в локальном приложении.";
const WEBVIEW_SCHEME_ONLY = "Встроенный просмотр поддерживает только HTTP и HTTPS.";

/** The empty library a page without a host starts with (normalised by the caller). */
export const EMPTY_PERSISTED_STATE = {
  folders: [],
  feeds: [],
  articles: [],
  theme: null,
  backup: { automatic: false, directory: "", lastBackupAt: null },
  ui: {},
} as const;

function nonNegativeNumber(value: unknown): number {
  const number = typeof value === "number" ? value : Number.NaN;
  return Number.isFinite(number) && number > 0 ? number : 0;
}

function wholeNonNegative(value: number | undefined): number {
  return Number.isFinite(value) ? Math.max(0, Math.round(value as number)) : 0;
}

function roundedBounds(bounds: ArticleWebviewBounds): ArticleWebviewBounds {
  return {
    x: Math.max(0, Math.round(bounds.x)),
    y: Math.max(0, Math.round(bounds.y)),
    width: Math.max(1, Math.round(bounds.width)),
    height: Math.max(1, Math.round(bounds.height)),
  };
}

/** Parses and writes back an article address; only http and https reach the article browser. */
export function normalizeArticleWebviewUrl(address: string): string {
  const parsed = new URL(address);
  if (parsed.protocol !== "http:" && parsed.protocol !== "https:") throw new Error(WEBVIEW_SCHEME_ONLY);
  return parsed.href;
}

export function normalizeZoomFactor(value: number): number {
  if (!Number.isFinite(value)) return 1;
  return Math.min(3, Math.max(0.5, Math.round(value * 10) / 10));
}

export class HostClient {
  /** The timings of the start-up load and of the fetches of feeds and article pages. */
  readonly slowOperations: SlowOperationLog;
  /** What the host keeps of the feeds fetched through this client, for the change sets. */
  private readonly fetchedTexts = new FetchedTexts((command, args) => this.invoke(command, args));

  constructor(
    private readonly shell: ShellApi | null,
    /** Times the slow operations the log keeps. */
    clock: Clock,
    private readonly locale: () => Locale = () => "ru",
  ) {
    this.slowOperations = new SlowOperationLog(clock);
  }

  get inShell(): boolean {
    return this.shell !== null;
  }

  get shellApi(): ShellApi | null {
    return this.shell;
  }

  private invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
    if (!this.shell) return Promise.reject(new Error(`${command}: no desktop host`));
    return this.shell.invoke(command, args) as Promise<T>;
  }

  private refuseEmbeddedBrowser(): Promise<never> {
    const [russian, english] = EMBEDDED_BROWSER_OUTSIDE;
    return Promise.reject(new Error(this.locale() === "en" ? english : russian));
  }

  private articleBrowser<T>(command: string, args?: Record<string, unknown>): Promise<T> {
    return this.shell ? this.invoke<T>(command, args) : this.refuseEmbeddedBrowser();
  }

  // Shell-side commands.

  /** The system's region; falls back to the page's own when the host cannot tell. */
  async systemRegion(): Promise<string> {
    if (!this.shell) return detectRegion();
    try {
      const region = await this.invoke<unknown>("get_system_region");
      return typeof region === "string" ? region : detectRegion();
    } catch {
      return detectRegion();
    }
  }

  armShutdownWatchdog(): void {
    this.invoke("arm_shutdown_watchdog", { delayMs: 4000 }).catch((error: unknown) => {
      console.error("[kavri:close] Не удалось запустить watchdog", error);
    });
  }

  exitApplication(): Promise<void> {
    return this.invoke("exit_application");
  }

  forceCloseMainWindow(): Promise<void> {
    return this.invoke("force_close_main_window");
  }

  async clearWindowState(): Promise<void> {
    if (this.shell) await this.invoke("clear_window_state");
  }

  async writeAutomaticBackup(directory: string, fileName: string, content: string): Promise<void> {
    await this.invoke("write_automatic_backup", { directory, fileName, content });
  }

  openImportFile(kind: "backup" | "opml"): Promise<OpenedFile | null> {
    return this.invoke("open_import_file", { kind });
  }

  saveExportFile(kind: "backup" | "opml", suggestedName: string, content: string): Promise<string | null> {
    return this.invoke("save_export_file", { kind, suggestedName, content });
  }

  chooseBackupDirectory(): Promise<string | null> {
    return this.invoke("choose_backup_directory");
  }

  // The library store.

  /** The stored library as the host answers it; the caller normalises it. */
  async loadPersistedState(includeAllBodies = false): Promise<unknown> {
    if (!this.shell) return EMPTY_PERSISTED_STATE;
    return this.invoke("load_persisted_state", { includeAllBodies: includeAllBodies === true });
  }

  async savePersistedState(state: Snapshot): Promise<void> {
    if (this.shell) await this.invoke("save_persisted_state", { state });
  }

  /** Writes CHANGES; answers the ids of new articles left out, whose bodies the host no longer kept. */
  async applyPersistedChanges(changes: PersistedChanges): Promise<readonly string[]> {
    if (!this.shell) return [];
    return this.fetchedTexts.send(changes, (wire) => this.invoke("apply_persisted_changes", { changes: wire }));
  }

  /** The stored body of an article; of one that came without it and is not stored yet, the body the host keeps. */
  async loadArticleBody(articleId: string): Promise<ArticleBodyChange | null> {
    if (!this.shell) return null;
    const kept = await this.fetchedTexts.keptBody(articleId);
    if (kept !== null) return { articleId, ...NO_ARTICLE_BODY, content: kept };
    return (await this.invoke<ArticleBodyChange | null>("load_article_body", { articleId })) ?? null;
  }

  /** The bodies ARTICLE_IDS came without, as the host keeps them (fetchedTexts.ts). */
  fetchedBodies = (articleIds: readonly string[]) => this.fetchedTexts.bodiesOf(articleIds);
  releaseFetchedTexts = (answers: readonly number[]) => this.fetchedTexts.release(answers);
  async storedReaderCacheBytes(): Promise<number> {
    if (!this.shell) return 0;
    return nonNegativeNumber(await this.invoke("get_stored_reader_cache_bytes"));
  }

  async clearStoredReaderCache(includeLibrary = false): Promise<void> {
    if (this.shell) await this.invoke("clear_stored_reader_cache", { includeLibrary: includeLibrary === true });
  }

  async trimStoredReaderCache(maximumBytes: number, browserCacheBytes?: number, protectedArticleId = ""): Promise<number> {
    if (!this.shell) return 0;
    const remaining = await this.invoke("trim_stored_reader_cache", {
      maximumBytes: wholeNonNegative(maximumBytes),
      browserCacheBytes: wholeNonNegative(browserCacheBytes),
      protectedArticleId,
    });
    return nonNegativeNumber(remaining);
  }

  databaseLocation(): Promise<DatabaseLocationInfo> {
    return this.invoke("get_database_location");
  }

  chooseDatabaseDirectory(): Promise<string | null> {
    return this.invoke("choose_database_directory");
  }

  relocateDatabase(directory: string): Promise<DatabaseRelocationResult> {
    return this.invoke("relocate_database", { directory });
  }

  restoreDefaultDatabaseLocation(): Promise<DatabaseRelocationResult> {
    return this.invoke("restore_default_database_location");
  }

  async resetScope(): Promise<readonly string[]> {
    if (!this.shell) return [];
    const scope = await this.invoke<{ databaseFiles?: unknown }>("get_reset_scope");
    return Array.isArray(scope?.databaseFiles) ? scope.databaseFiles.filter((p) => typeof p === "string") : [];
  }

  async resetAllKnownDatabaseData(): Promise<void> {
    await this.invoke("reset_all_known_database_data");
  }

  // The feed engine.

  /** Fetches a feed; a refresh's fetch for feed FEED_ID leaves the bodies with the host (fetchedTexts.ts). */
  async fetchFeed(url: string, etag?: string, lastModified?: string, force?: boolean, feedId?: string): Promise<FeedFetchResult> {
    const leaveBodies = feedId !== undefined ? { leaveBodies: true } : {};
    const result = await this.slowOperations.time("feed.fetch", () =>
      this.invoke<FeedFetchResult>("fetch_feed", {
        url,
        etag: etag ?? "",
        lastModified: lastModified ?? "",
        force: force === true,
        ...leaveBodies,
      }),
    );
    return this.fetchedTexts.noted(result, feedId);
  }

  fetchFullArticle(url: string): Promise<FullArticlePage> {
    return this.slowOperations.time("reader.http.fetch", () => this.invoke<FullArticlePage>("fetch_full_article", { url }));
  }

  /** The media-scheme address of a remote image, or empty when it cannot be had. */
  async resolveSafeMediaAsset(url: string): Promise<string> {
    const trimmed = url.trim();
    if (!this.shell || trimmed === "") return "";
    try {
      const answer = await this.invoke<unknown>("resolve_safe_media_asset", { url: trimmed });
      return typeof answer === "string" ? answer : "";
    } catch {
      return "";
    }
  }

  // The article browser.

  /** The address as the host's checks normalise it. */
  validateArticleWebviewUrl(articleUrl: string): Promise<unknown> {
    return this.articleBrowserWithUrl("validate_article_webview_url", articleUrl);
  }

  navigateArticleWebview(articleUrl: string): Promise<void> {
    return this.articleBrowserWithUrl("navigate_article_webview", articleUrl);
  }

  private articleBrowserWithUrl<T>(command: string, articleUrl: string): Promise<T> {
    let normalized: string;
    try {
      normalized = normalizeArticleWebviewUrl(articleUrl);
    } catch (error) {
      return Promise.reject(error);
    }
    return this.articleBrowser<T>(command, { articleUrl: normalized });
  }

  createArticleWebview(bounds: ArticleWebviewBounds, mobileMode: boolean): Promise<void> {
    return this.articleBrowser("create_article_webview", { ...roundedBounds(bounds), mobileMode });
  }

  setArticleWebviewZoom(zoomFactor: number): Promise<void> {
    return this.articleBrowser("set_article_webview_zoom", { zoomFactor: normalizeZoomFactor(zoomFactor) });
  }

  configureArticleContentBlocker(config: ArticleContentBlockerConfig): Promise<void> {
    return this.articleBrowser("configure_article_content_blocker", { ...config });
  }

  setArticleWebviewBounds(bounds: ArticleWebviewBounds): Promise<void> {
    return this.articleBrowser("set_article_webview_bounds", { ...roundedBounds(bounds) });
  }

  setArticleWebviewVisible(visible: boolean): Promise<void> {
    return this.articleBrowser("set_article_webview_visible", { visible });
  }

  setArticleWebviewMuted(muted: boolean): Promise<void> {
    return this.articleBrowser("set_article_webview_muted", { muted });
  }

  focusArticleWebview(): Promise<void> {
    return this.articleBrowser("focus_article_webview");
  }

  closeArticleWebview(): Promise<void> {
    return this.articleBrowser("close_article_webview");
  }

  async contentBlockerStatus(): Promise<ContentBlockerStatus> {
    if (!this.shell) return { ...BUILTIN_CONTENT_BLOCKER_STATUS };
    return this.invoke("get_content_blocker_status");
  }

  updateContentBlockerFilters(force: boolean): Promise<ContentBlockerStatus> {
    if (!this.shell) return Promise.reject(new Error(FILTER_UPDATE_OUTSIDE));
    return this.invoke("update_content_blocker_filters", { force });
  }

  async cacheStats(): Promise<BrowserCacheStats> {
    const answer: Record<string, unknown> = this.shell
      ? ((await this.invoke<Record<string, unknown> | null>("get_cache_stats")) ?? {})
      : {};
    return Object.fromEntries(BROWSER_CACHE_STAT_KEYS.map((key) => [key, nonNegativeNumber(answer[key])])) as BrowserCacheStats;
  }

  async clearEmbeddedBrowserCache(): Promise<void> {
    await this.articleBrowser("clear_embedded_browser_cache");
  }

  async clearEmbeddedBrowserSiteData(): Promise<void> {
    await this.articleBrowser("clear_embedded_browser_site_data");
  }

  // Events of the article browser.

  private async listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
    if (!this.shell) return () => undefined;
    return this.shell.listen(event, handler);
  }

  onArticleUrlChanged(handler: (url: unknown) => void): Promise<Unlisten> {
    return this.listen("kavri://article-url-changed", handler);
  }

  onArticleExternalUrl(handler: (target: ArticleExternalUrl) => void): Promise<Unlisten> {
    return this.listen("kavri://article-external-url", (payload) => handler(payload as ArticleExternalUrl));
  }

  onArticleZoomRequest(handler: (request: ZoomRequest) => void): Promise<Unlisten> {
    return this.listen("kavri://article-zoom-request", (payload) => {
      if (payload === "in" || payload === "out" || payload === "reset") handler(payload);
    });
  }

  // The opener.

  openUrl(url: string): Promise<void> {
    if (!this.shell) {
      window.open(url, "_blank", "noopener,noreferrer");
      return Promise.resolve();
    }
    return this.shell.opener.openUrl(url);
  }

  revealItemInDir(path: string): Promise<void> {
    if (!this.shell) return Promise.reject(new Error("revealItemInDir: no desktop host"));
    return this.shell.opener.revealItemInDir(path);
  }
}
