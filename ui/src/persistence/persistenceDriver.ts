// The page decides when the library is written. It loads the store once, then sends only what
// changed: 220 ms after the last change, the difference against the last snapshot the store is
// known to hold. Every write runs on one chain, one at a time and in order.
//
// The known-held snapshot (the base) advances only when a write succeeded: a failed change set is
// built again into the next one, so nothing the user did is forgotten after a failed write. While
// writes fail the driver holds the last failure (and the database file it was meant for), so that
// the window can say so until a write goes through again.

import { isLibraryItem, isoNow } from "../library/records";
import type { ArticleBodyChange, Snapshot, Theme } from "../library/records";
import { bodiesToHold, withHeldBodies, withoutUnstored } from "./leftOutBodies";
import type { LibraryStore } from "../library/libraryStore";
import { replaceArticle } from "../library/replaceArticle";
import { FIRST_LOAD_BODIES, releasableBodies, withBodiesReleased } from "./releasedBodies";
import { normalizeLoadedState } from "../library/loadedState";
import { systemPrefersDark } from "../bootstrap/visualBootstrap";
import type { HostClient } from "../host/hostClient";
import { buildChangeSet } from "./changeSet";
import { StateCell } from "../library/stateCell";
import { currentDate } from "../clock/clock";
import type { Clock } from "../clock/clock";

export const CHANGE_SET_DELAY_MS = 220;

export interface StartupOutcome {
  readonly ok: boolean;
  readonly error?: unknown;
  /** The starter catalog opens: it was never seen and no loaded feed is subscribed. */
  readonly openStarterCatalog: boolean;
  readonly refreshOnStartup: boolean;
}

/** The last write that failed, while no later write has gone through. */
export interface WriteFailure {
  readonly error: unknown;
  /** The database file the write was meant for; null while unknown or when the host cannot tell. */
  readonly databasePath: string | null;
}

export interface PersistenceOptions {
  readonly delayMs?: number;
  readonly prefersDark?: () => boolean;
}

/** What the window follows of the driver. */
export interface PersistenceState {
  readonly bootFinished: boolean;
  /** True only after a successful start-up load. */
  readonly libraryLoaded: boolean;
  readonly persistenceEnabled: boolean;
  readonly writeFailure: WriteFailure | null;
}

const BEFORE_BOOT: PersistenceState = {
  bootFinished: false,
  libraryLoaded: false,
  persistenceEnabled: false,
  writeFailure: null,
};

const noop = () => undefined;

export class PersistenceDriver extends StateCell<PersistenceState> {
  private base: Snapshot | null = null;
  private generation = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private chain: Promise<unknown> = Promise.resolve();
  private lastWrite: Promise<unknown> = Promise.resolve();
  /** Counts the outcomes of the library's writes, so a late answer about an older failure is dropped. */
  private writeOutcomes = 0;
  private readonly loadedBodies = new Set<string>();
  private readonly bodyLoads = new Map<string, Promise<ArticleBodyChange | null>>();
  private readonly unsubscribeStore: () => void;
  private startup: Promise<StartupOutcome> | null = null;
  private snapshotSaving = false;
  private retired = false;
  /** A write sent by flushPending is on its way; another waits for it rather than repeat it. */
  private flushing = false;
  private flushAgain = false;
  /** The write flushPending sent, while it is on its way. */
  private flushWrite: Promise<void> | null = null;
  /** Settled once the write that follows the one on its way has ended. */
  private followUp: { readonly promise: Promise<void>; readonly resolve: () => void } | null = null;
  /** The write of a whole snapshot on its way, which a change set asked for meanwhile waits for. */
  private snapshotWrite: Promise<void> | null = null;
  private readonly delayMs: number;
  private readonly prefersDark: () => boolean;

  constructor(
    private readonly client: HostClient,
    private readonly store: LibraryStore,
    private readonly clock: Clock,
    options: PersistenceOptions = {},
  ) {
    super(BEFORE_BOOT);
    this.delayMs = options.delayMs ?? CHANGE_SET_DELAY_MS;
    this.prefersDark = options.prefersDark ?? systemPrefersDark;
    this.unsubscribeStore = store.subscribe(() => this.schedule());
  }

  get bootFinished(): boolean {
    return this.get().bootFinished;
  }

  /** True only after a successful start-up load. */
  get libraryLoaded(): boolean {
    return this.get().libraryLoaded;
  }

  get persistenceEnabled(): boolean {
    return this.get().persistenceEnabled;
  }

  get lastPersisted(): Snapshot | null {
    return this.base;
  }

  get writeFailure(): WriteFailure | null {
    return this.get().writeFailure;
  }

  dispose(): void {
    this.cancelTimer();
    this.unsubscribeStore();
    this.stopListeners();
  }

  /** The stored library, normalised with the system's region. */
  async loadLibrary(includeAllBodies = false): Promise<Snapshot> {
    const [state, region] = await Promise.all([this.client.loadPersistedState(includeAllBodies), this.client.systemRegion()]);
    return normalizeLoadedState(state, region, isoNow(currentDate(this.clock)));
  }

  /** The start-up load: the first call begins it, and every call answers its one outcome. */
  startupLoad(): Promise<StartupOutcome> {
    this.startup ??= this.loadAtStartup();
    return this.startup;
  }

  private async loadAtStartup(): Promise<StartupOutcome> {
    let loaded = false;
    try {
      const state = await this.client.slowOperations.time("desktop.bootstrap.load", () => this.loadLibrary(false));
      const theme: Theme = state.theme ?? (this.prefersDark() ? "dark" : "light");
      const ownsLibraryItem = new Set(state.articles.filter(isLibraryItem).map((article) => article.feedId));
      const feeds = state.feeds.filter((feed) => feed.subscribed || ownsLibraryItem.has(feed.id));
      const kept = new Set(feeds.map((feed) => feed.id));
      const subscribed = new Set(feeds.filter((feed) => feed.subscribed).map((feed) => feed.id));
      const articles = state.articles.filter(
        (article) => kept.has(article.feedId) && (subscribed.has(article.feedId) || isLibraryItem(article)),
      );
      const keptArticles = new Set(articles);
      state.articles.slice(0, FIRST_LOAD_BODIES).forEach((article) => {
        if (keptArticles.has(article)) this.loadedBodies.add(article.id);
      });
      for (const article of articles) {
        if (article.readerHtml !== "" || article.readerTitle !== "" || article.readerFetchedAt !== "") {
          this.loadedBodies.add(article.id);
        }
      }
      // The base is the store as loaded: what was dropped above is deleted by the first change set.
      this.base = state;
      this.store.replace({ ...state, feeds, articles, theme });
      loaded = true;
      return {
        ok: true,
        openStarterCatalog: !state.ui.starterCatalogSeen && !state.feeds.some((feed) => feed.subscribed),
        refreshOnStartup: state.ui.refreshFeedsOnStartup,
      };
    } catch (error) {
      console.error("Не удалось загрузить локальную базу KAVRI", error);
      return { ok: false, error, openStarterCatalog: false, refreshOnStartup: false };
    } finally {
      const booted = { ...this.get(), bootFinished: true, ...(loaded ? { libraryLoaded: true, persistenceEnabled: true } : {}) };
      // The first change set is planned before the window hears of the load, as every later one.
      this.schedule(booted);
      this.replace(booted);
    }
  }

  /** Off for the cache clearing, a database move and the full reset; on again when they end. */
  setPersistenceEnabled(on: boolean): void {
    if (on && (!this.libraryLoaded || this.retired)) return;
    if (this.persistenceEnabled === on) return;
    const next = { ...this.get(), persistenceEnabled: on };
    if (!on) this.cancelTimer();
    this.schedule(next);
    this.replace(next);
  }

  /**
   * The database under the page was emptied or replaced: what this page holds no longer matches
   * it, so nothing of it is written again (not even by the close flow); the page reloads next.
   */
  retire(): void {
    this.retired = true;
    this.setPersistenceEnabled(false);
  }

  get retiredFromDatabase(): boolean {
    return this.retired;
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  /** STATE is the driver's as it is about to be, when a change of it is planned for before it is told. */
  private schedule(state: PersistenceState = this.get()): void {
    // A whole snapshot on its way replaces the base; a change set built now would be built against
    // the library it replaces and land after it.
    if (!state.bootFinished || !state.persistenceEnabled || this.snapshotSaving) return;
    if (!this.base) {
      this.base = this.store.get();
      return;
    }
    this.generation += 1;
    const generation = this.generation;
    this.cancelTimer();
    this.timer = setTimeout(() => {
      this.timer = null;
      if (this.flushing) {
        // Built now it would repeat what that write carries; it goes once that write has ended.
        this.flushAgain = true;
        return;
      }
      const base = this.base;
      const next = this.store.get();
      if (!base) return;
      this.applyChanges(base, next).then(
        () => {
          if (this.generation === generation) this.written(next);
        },
        (error: unknown) => console.error("Не удалось сохранить локальную базу KAVRI", error),
      );
    }, this.delayMs);
  }

  /**
   * Sends what waits for the quiet period at once: a refresh calls it after each batch, so that
   * what was fetched is in the store without waiting for the last batch (nor for a quiet period
   * that a long refresh never leaves). While a write sent this way is on its way, the next one goes
   * when it has ended, built against the base it advanced, so that no batch is sent twice. Answers
   * once a write that carries the library as it is now has ended, whether it went through or not.
   */
  flushPending(): Promise<void> {
    if (this.timer === null && !this.flushAgain) {
      // Nothing waits: the write on its way, if any, carries the library as it is.
      return this.flushWrite ?? this.lastWrite.then(noop, noop);
    }
    if (this.flushing) {
      this.flushAgain = true;
      if (!this.followUp) {
        let resolve: () => void = noop;
        const promise = new Promise<void>((settle) => (resolve = settle));
        this.followUp = { promise, resolve };
      }
      return this.followUp.promise;
    }
    this.flushAgain = false;
    this.cancelTimer();
    const waiting = this.followUp;
    this.followUp = null;
    const base = this.base;
    if (!base || !this.bootFinished || !this.persistenceEnabled || this.snapshotSaving) {
      waiting?.resolve();
      return Promise.resolve();
    }
    const next = this.store.get();
    this.flushing = true;
    const write = this.applyChanges(base, next)
      .then(
        () => {
          // The store now holds NEXT, unless a restore replaced the base meanwhile.
          if (this.base === base) this.written(next);
        },
        (error: unknown) => console.error("Не удалось сохранить локальную базу KAVRI", error),
      )
      .finally(() => {
        this.flushing = false;
        this.flushWrite = null;
        waiting?.resolve();
        if (this.flushAgain) void this.flushPending();
      });
    this.flushWrite = write;
    return write;
  }

  /** The store holds WRITTEN: it becomes the base, and the bodies it took need no longer be kept. */
  private written(written: Snapshot): void {
    this.base = written;
    const released = releasableBodies(written.articles, (id) => this.loadedBodies.has(id) || this.bodyLoads.has(id));
    if (released.size === 0) return;
    // What is let go of is a body the page never loaded, which no change set sends: base and
    // store let go of it alike, with the same records, so that the next change set pairs them.
    const base = { ...written, articles: withBodiesReleased(written.articles, released) };
    this.base = base;
    this.store.updateUndrawn((state) => {
      if (state === written) return base;
      const articles = withBodiesReleased(state.articles, released);
      return articles === state.articles ? state : { ...state, articles };
    });
  }

  private enqueue<T>(write: () => Promise<T>): Promise<T> {
    const link = this.chain.then(write, write);
    this.chain = link.catch(noop);
    this.lastWrite = link;
    link.catch(noop);
    return link;
  }

  /** A write of the library: its outcome sets or clears the failure the window shows. */
  private enqueueWrite(write: () => Promise<void>): Promise<void> {
    const link = this.enqueue(write);
    link.then(
      () => this.recordFailure(null),
      (error: unknown) => this.recordFailure(error),
    );
    return link;
  }

  private recordFailure(error: unknown): void {
    const outcome = ++this.writeOutcomes;
    if (error === null) {
      if (this.writeFailure === null) return;
      this.set({ writeFailure: null });
      return;
    }
    const knownPath = this.writeFailure?.databasePath ?? null;
    if (knownPath !== null) {
      this.set({ writeFailure: { error, databasePath: knownPath } });
      return;
    }
    // The failure is told once, with the file the write was meant for, so the notice never changes
    // under the reader's eyes; a location that cannot be resolved is told by the error itself.
    const settle = (databasePath: string | null) => {
      if (outcome === this.writeOutcomes) this.set({ writeFailure: { error, databasePath } });
    };
    this.client.databaseLocation().then(
      (location) => settle(typeof location?.path === "string" ? location.path : null),
      () => settle(null),
    );
  }

  /** Sends the difference on the save chain; with none, answers the last queued write. */
  applyChanges(base: Snapshot, next: Snapshot): Promise<void> {
    if (this.retired) return Promise.resolve();
    const changes = buildChangeSet(base, next, { bodyLoaded: (id) => this.loadedBodies.has(id) });
    if (!changes) return this.lastWrite.then(noop);
    return this.enqueueWrite(async () => {
      const unstored = await this.client.applyPersistedChanges(changes);
      if (unstored.length > 0) this.store.update((state) => withoutUnstored(state, base, unstored));
    });
  }

  /** Of ARTICLE_IDS, merged by a refresh without their bodies, loads those the page holds (leftOutBodies.ts). */
  async holdFetchedBodies(articleIds: readonly string[]): Promise<void> {
    const held = (id: string) => this.loadedBodies.has(id) || this.bodyLoads.has(id);
    const wanted = bodiesToHold(this.store.get().articles, articleIds, held);
    if (wanted.length === 0) return;
    // On failure an opened article still loads its body when shown.
    const bodies = await this.client.fetchedBodies(wanted).catch(() => new Map<string, string>());
    if (bodies.size > 0) this.store.updateUndrawn((state) => withHeldBodies(state, bodies));
  }

  /**
   * Writes a whole snapshot (a restored backup); it becomes the base once written. No change set
   * is scheduled meanwhile; when the write fails, what changed during it is scheduled as usual.
   */
  async saveSnapshot(
    snapshot: Snapshot,
    write: () => Promise<void> = () => this.client.savePersistedState(snapshot),
  ): Promise<void> {
    if (this.retired) throw new Error("The library no longer matches the database; it is not written.");
    this.cancelTimer();
    this.snapshotSaving = true;
    try {
      const written = this.enqueueWrite(write);
      this.snapshotWrite = written;
      await written;
      this.base = snapshot;
      this.generation += 1;
    } catch (error) {
      this.snapshotSaving = false;
      this.schedule();
      throw error;
    } finally {
      this.snapshotSaving = false;
      this.snapshotWrite = null;
    }
  }

  /**
   * Sends what is pending at once. Rejects when the write fails, and the base then stays where it
   * was, so that the next change set carries the same records again.
   */
  async persistNow(): Promise<Snapshot> {
    // Built during a whole snapshot's write, the change set would be built against the library
    // that snapshot replaces and land after it; it is built against the snapshot once written.
    while (this.snapshotWrite) await this.snapshotWrite.catch(noop);
    const next = this.store.get();
    const base = this.base;
    if (!base) return next;
    await this.applyChanges(base, next);
    this.base = next;
    return next;
  }

  resetAllKnownDatabaseData(): Promise<void> {
    return this.enqueue(() => this.client.resetAllKnownDatabaseData());
  }

  isBodyLoaded(articleId: string): boolean {
    return this.loadedBodies.has(articleId);
  }

  /** Loads an article's stored body once; a failed load is tried again on the next request. */
  ensureArticleBody(articleId: string): Promise<ArticleBodyChange | null> {
    if (this.loadedBodies.has(articleId)) return Promise.resolve(null);
    const inFlight = this.bodyLoads.get(articleId);
    if (inFlight) return inFlight;
    const load = this.client
      .loadArticleBody(articleId)
      .then((body) => {
        this.loadedBodies.add(articleId);
        if (!body) return null;
        this.store.update((state) =>
          replaceArticle(state, articleId, (article) => ({
            ...article,
            content: body.content,
            readerHtml: body.readerHtml,
            readerTitle: body.readerTitle,
            readerByline: body.readerByline,
            readerSiteName: body.readerSiteName,
            readerFetchedAt: body.readerFetchedAt,
          })),
        );
        return body;
      })
      .finally(() => this.bodyLoads.delete(articleId));
    this.bodyLoads.set(articleId, load);
    return load;
  }
}
