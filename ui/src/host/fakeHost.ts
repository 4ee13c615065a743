// An in-memory desktop host behind the shell's page API, for unit tests and the development
// server. It keeps a library the way the store does (rows, bodies, settings), answers the window
// operations, and lets a test fail a command, hold a command's answer or emit an event.

import type { CloseRequestedEvent, ResizeEdge, ShellApi, ShellWindow, Unlisten } from "./api";
import type { Article, ArticleBodyChange, Feed, Folder } from "../library/records";
import type { PersistedChanges } from "../library/persistedChanges";
import { Emitter } from "../library/emitter";

export interface FakeCall {
  readonly command: string;
  readonly args: Record<string, unknown> | undefined;
}

type Handler = (args: Record<string, unknown>) => unknown;

interface StoredArticle {
  row: Omit<Article, "content" | "readerHtml" | "readerTitle" | "readerByline" | "readerSiteName" | "readerFetchedAt">;
}

const BODY_FIELDS = ["content", "readerHtml", "readerTitle", "readerByline", "readerSiteName", "readerFetchedAt"] as const;
const FIRST_LOAD_BODIES = 50;

function clone<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T);
}

export interface FakeHostOptions {
  readonly region?: string;
  /** Answer times of commands, to let tests see overlapping calls. */
  readonly latencyMs?: number;
}

export class FakeHost implements ShellApi {
  readonly calls: FakeCall[] = [];
  readonly windowCalls: string[] = [];
  readonly openedUrls: string[] = [];
  readonly revealedPaths: string[] = [];
  region: string;
  maximized = false;
  /** How many isMaximized polls pass before a maximise or unmaximise shows. */
  maximizeLag = 0;

  folders = new Map<string, Folder>();
  feeds = new Map<string, Feed>();
  articles = new Map<string, StoredArticle>();
  bodies = new Map<string, ArticleBodyChange>();
  theme: string | null = null;
  backup: Record<string, unknown> = { automatic: false, directory: "", lastBackupAt: null };
  ui: Record<string, unknown> = {};
  /** The database files the full reset deletes, as the placement's inventory lists them. */
  databaseFiles: string[] = [
    "/home/user/.local/share/ru.kavri.app/kavri-v3.db",
    "/home/user/.local/share/ru.kavri.app/kavri-v3.db-wal",
    "/home/user/.local/share/ru.kavri.app/kavri-v3.db-shm",
  ];

  private readonly failures = new Map<string, unknown[]>();
  private readonly held = new Map<string, Array<() => void>>();
  private readonly handlers = new Map<string, Handler>();
  private readonly events = new Map<string, Emitter<[unknown]>>();
  private readonly closeRequests = new Emitter<[CloseRequestedEvent]>();
  private pendingMaximize = 0;
  private readonly latencyMs: number;
  destroyed = false;

  constructor(options: FakeHostOptions = {}) {
    this.region = options.region ?? "RU";
    this.latencyMs = options.latencyMs ?? 0;
    this.handlers.set("get_system_region", () => this.region);
    this.handlers.set("load_persisted_state", (args) => this.loadState(args.includeAllBodies === true));
    this.handlers.set("load_backup_library", () => this.loadBackupLibrary());
    this.handlers.set("save_persisted_state", (args) => this.saveState(args.state as Record<string, unknown>));
    this.handlers.set("apply_persisted_changes", (args) => this.applyChanges(args.changes as PersistedChanges));
    this.handlers.set("load_article_body", (args) => clone(this.bodies.get(String(args.articleId)) ?? null));
    this.handlers.set("get_reset_scope", () => ({ databaseFiles: this.databaseFiles }));
    this.handlers.set("reset_all_known_database_data", () => this.resetAll());
    this.handlers.set("close_article_webview", () => null);
    this.handlers.set("clear_embedded_browser_site_data", () => null);
    this.handlers.set("arm_shutdown_watchdog", () => null);
    this.handlers.set("clear_window_state", () => null);
    this.handlers.set("exit_application", () => null);
    this.handlers.set("force_close_main_window", () => {
      this.destroyed = true;
      return null;
    });
  }

  /** Answers a command with a handler of the test's own. */
  on(command: string, handler: Handler): void {
    this.handlers.set(command, handler);
  }

  /** Makes the next call of a command fail with the given error text. */
  failNext(command: string, error: unknown): void {
    const queue = this.failures.get(command) ?? [];
    queue.push(error);
    this.failures.set(command, queue);
  }

  /** Holds every call of a command until `release` is called. */
  hold(command: string): () => void {
    const waiting: Array<() => void> = [];
    this.held.set(command, waiting);
    return () => {
      this.held.delete(command);
      for (const resume of waiting.splice(0)) resume();
    };
  }

  callsOf(command: string): FakeCall[] {
    return this.calls.filter((call) => call.command === command);
  }

  async invoke(command: string, given?: Record<string, unknown>): Promise<unknown> {
    // A backup's text with markers is spliced with the stored copies first, as the host writes
    // it: the call is kept, and handled, as the whole text.
    const args = given?.readerCopies === true ? this.spliceReaderCopies(given) : given;
    this.calls.push({ command, args: clone(args) });
    const waiting = this.held.get(command);
    if (waiting) await new Promise<void>((resume) => waiting.push(resume));
    if (this.latencyMs > 0) await new Promise((resolve) => setTimeout(resolve, this.latencyMs));
    const failure = this.failures.get(command)?.shift();
    if (failure !== undefined) throw failure;
    const handler = this.handlers.get(command);
    if (!handler) throw `Unknown command ${command}`;
    return clone(await handler(clone(args ?? {})));
  }

  async listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
    const listeners = this.events.get(event) ?? new Emitter<[unknown]>();
    this.events.set(event, listeners);
    return listeners.on(handler);
  }

  emit(event: string, payload: unknown): void {
    this.events.get(event)?.emit(payload);
  }

  /** Raises the window's close request as the window manager would; true when it went through. */
  requestClose(): boolean {
    let prevented = false;
    const event: CloseRequestedEvent = { preventDefault: () => (prevented = true) };
    this.closeRequests.emit(event);
    if (!prevented) this.destroyed = true;
    return !prevented;
  }

  readonly window: ShellWindow = {
    minimize: async () => void this.windowCalls.push("minimize"),
    maximize: async () => {
      this.windowCalls.push("maximize");
      this.settleMaximize(true);
    },
    unmaximize: async () => {
      this.windowCalls.push("unmaximize");
      this.settleMaximize(false);
    },
    isMaximized: async () => {
      if (this.pendingMaximize > 0) {
        this.pendingMaximize -= 1;
        return !this.targetMaximized;
      }
      this.maximized = this.targetMaximized;
      return this.maximized;
    },
    show: async () => void this.windowCalls.push("show"),
    setFocus: async () => void this.windowCalls.push("setFocus"),
    setBackgroundColor: async (color: string) => void this.windowCalls.push(`background ${color}`),
    startDragging: async () => void this.windowCalls.push("startDragging"),
    startResizing: async (edge: ResizeEdge) => void this.windowCalls.push(`startResizing ${edge}`),
    onCloseRequested: async (handler) => {
      return this.closeRequests.on(handler);
    },
    destroy: async () => {
      this.windowCalls.push("destroy");
      this.destroyed = true;
    },
  };

  private targetMaximized = false;

  private settleMaximize(wanted: boolean): void {
    this.targetMaximized = wanted;
    this.pendingMaximize = this.maximizeLag;
  }

  readonly opener = {
    openUrl: async (url: string) => {
      if (!/^(https?|mailto|tel):/i.test(url)) throw "Opening this address is not allowed";
      this.openedUrls.push(url);
    },
    revealItemInDir: async (path: string) => void this.revealedPaths.push(path),
  };

  // The store, as the host keeps it.

  /** Articles newest first, as the store answers them. */
  storedArticles(): Article[] {
    const rows = [...this.articles.values()].map((entry) => entry.row);
    rows.sort((a, b) => (a.publishedAt < b.publishedAt ? 1 : a.publishedAt > b.publishedAt ? -1 : 0));
    return rows.map((row) => {
      const body = this.bodies.get(row.id);
      const fields = Object.fromEntries(BODY_FIELDS.map((field) => [field, body ? body[field] : ""]));
      return { ...row, ...fields } as Article;
    });
  }

  private loadState(includeAllBodies: boolean): unknown {
    const articles = this.storedArticles().map((article, index) =>
      includeAllBodies || index < FIRST_LOAD_BODIES
        ? article
        : { ...article, ...Object.fromEntries(BODY_FIELDS.map((field) => [field, ""])) },
    );
    return {
      folders: [...this.folders.values()].sort((a, b) => a.position - b.position),
      feeds: [...this.feeds.values()],
      articles,
      theme: this.theme,
      backup: this.backup,
      ui: this.ui,
    };
  }

  private loadBackupLibrary(): unknown {
    const articles = this.storedArticles();
    const fields = Object.keys(articles[0] ?? { id: "" }) as (keyof Article)[];
    return {
      state: { ...(this.loadState(true) as object), articles: [] },
      articles: Object.fromEntries(
        fields.map((key) => [key, articles.map((article) => (key === "readerHtml" ? "" : article[key]))]),
      ),
      readerCopies: articles.flatMap((article) => [
        article.readerHtml.length,
        new TextEncoder().encode(JSON.stringify(article.readerHtml)).length,
      ]),
    };
  }

  /** ARGS with its content's markers (0x01 and an article id's JSON string) replaced by the JSON strings of the stored copies. */
  private spliceReaderCopies(args: Record<string, unknown>): Record<string, unknown> {
    const { readerCopies: _spliced, content, ...rest } = args;
    const copy = (id: string) => this.bodies.get(id)?.readerHtml ?? "";
    return {
      ...rest,
      content: String(content).replace(/\u0001("(?:[^"\\]|\\.)*")/g, (_, id: string) =>
        JSON.stringify(copy(JSON.parse(id) as string)),
      ),
    };
  }

  /** Stores ARTICLE's row as the database keeps it, without its body (tests set one apart). */
  storeArticle(article: Article): void {
    const row = { ...article } as Partial<Article>;
    for (const field of BODY_FIELDS) delete row[field];
    this.articles.set(article.id, { row: row as StoredArticle["row"] });
  }

  private saveState(state: Record<string, unknown>): null {
    this.folders = new Map((state.folders as Folder[]).map((folder) => [folder.id, folder]));
    this.feeds = new Map((state.feeds as Feed[]).map((feed) => [feed.id, this.storedFeed(feed)]));
    this.articles.clear();
    this.bodies.clear();
    for (const article of state.articles as Article[]) {
      this.storeArticle(article);
      this.bodies.set(article.id, {
        articleId: article.id,
        ...(Object.fromEntries(BODY_FIELDS.map((field) => [field, article[field]])) as Omit<ArticleBodyChange, "articleId">),
      });
    }
    this.theme = (state.theme as string | null) ?? null;
    this.backup = state.backup as Record<string, unknown>;
    this.ui = state.ui as Record<string, unknown>;
    return null;
  }

  /** Every known database gone: the next load starts an empty library in the default folder. */
  private resetAll(): null {
    this.folders.clear();
    this.feeds.clear();
    this.articles.clear();
    this.bodies.clear();
    this.theme = null;
    this.backup = { automatic: false, directory: "", lastBackupAt: null };
    this.ui = {};
    this.databaseFiles = [];
    return null;
  }

  private storedFeed(feed: Feed): Feed {
    return { ...feed, status: feed.status === "refreshing" ? "ok" : feed.status };
  }

  private applyChanges(changes: PersistedChanges): null {
    for (const id of changes.deleteArticleIds) {
      this.articles.delete(id);
      this.bodies.delete(id);
    }
    for (const id of changes.deleteFeedIds) {
      this.feeds.delete(id);
      for (const [articleId, entry] of this.articles) {
        if (entry.row.feedId === id) {
          this.articles.delete(articleId);
          this.bodies.delete(articleId);
        }
      }
    }
    for (const id of changes.deleteFolderIds) {
      this.folders.delete(id);
      for (const [feedId, feed] of this.feeds) if (feed.folderId === id) this.feeds.set(feedId, { ...feed, folderId: "" });
    }
    for (const folder of changes.upsertFolders) this.folders.set(folder.id, folder);
    for (const feed of changes.upsertFeeds) this.feeds.set(feed.id, this.storedFeed(feed));
    for (const article of changes.upsertArticles) this.storeArticle(article);
    for (const body of changes.upsertArticleBodies) this.bodies.set(body.articleId, body);
    this.theme = changes.theme ?? null;
    this.backup = changes.backup as unknown as Record<string, unknown>;
    this.ui = changes.ui as unknown as Record<string, unknown>;
    return null;
  }
}

export function createFakeHost(options?: FakeHostOptions): FakeHost {
  return new FakeHost(options);
}
