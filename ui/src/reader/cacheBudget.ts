// The storage budget shared by the reader copies and the embedded browsers' temporary files: the
// numbers the data dialog shows, their measuring, the limit that trims the oldest copies first and
// then the browsers' caches, and the two manual clearings behind a confirmation.
//
// The browsers' figures come from the host's article-browser side. A host that does not answer
// those commands yet ("Command … not found") is a host without embedded-browser storage: its
// figures read 0 and there is nothing of it to clear, which is not an error to show.

import type { LibraryStore } from "../library/libraryStore";
import type { Article } from "../library/records";
import type { BrowserCacheStats } from "../host/hostClient";
import { BROWSER_CACHE_STAT_KEYS } from "../host/hostClient";
import type { Toasts } from "../feedback/toasts";
import { dataErrorMessage, translate } from "../texts/translate";
import { MEBIBYTE, clearReaderCopies, planReaderCacheTrim, readerCacheTotal, readerCacheTotalAfter } from "./readerCache";
import { StateCell } from "../library/stateCell";

export type CacheOperation = "" | "cache-clear" | "site-data-clear";
export type CacheConfirmation = "" | "cache" | "site-data";

export interface CacheBudgetState {
  readonly storedBytes: number;
  readonly browser: BrowserCacheStats;
  readonly measuring: boolean;
  readonly measuredOnce: boolean;
  readonly enforcing: boolean;
  readonly operation: CacheOperation;
  readonly confirmation: CacheConfirmation;
  readonly dialogOpen: boolean;
  readonly error: string;
}

export interface CacheNumbers {
  readonly readerCopies: number;
  readonly counted: number;
  readonly withSiteData: number;
  readonly limitBytes: number;
  /** Per cent, 0 with no limit. */
  readonly meterFill: number;
}

/** What the budget needs of the host: the commands of the store and of the browsers' storage. */
export interface CacheHost {
  storedReaderCacheBytes(): Promise<number>;
  trimStoredReaderCache(maximumBytes: number, browserCacheBytes: number, protectedArticleId: string): Promise<number>;
  clearStoredReaderCache(includeLibrary: boolean): Promise<void>;
  cacheStats(): Promise<BrowserCacheStats>;
  clearEmbeddedBrowserCache(): Promise<void>;
  clearEmbeddedBrowserSiteData(): Promise<void>;
}

/** What the budget needs of persistence: whether it may act, and the write of its own difference. */
export interface CachePersistence {
  readonly bootFinished: boolean;
  readonly persistenceEnabled: boolean;
  subscribe(listener: () => void): () => void;
  setPersistenceEnabled(on: boolean): void;
  persistNow(): Promise<unknown>;
}

export interface CacheBudgetDeps {
  readonly store: LibraryStore;
  readonly host: CacheHost;
  readonly persistence: CachePersistence;
  readonly selectedArticleId: () => string | null;
  readonly subscribeSelection: (listener: () => void) => () => void;
  readonly toasts: Pick<Toasts, "showToast">;
  /** Closes the article browser before its files are touched; nothing to do until it exists. */
  readonly closeArticleBrowser?: () => Promise<void>;
}

export const ZERO_BROWSER_STATS: BrowserCacheStats = Object.fromEntries(
  BROWSER_CACHE_STAT_KEYS.map((key) => [key, 0]),
) as BrowserCacheStats;

const MISSING_COMMAND = /^Command \S+ not found$/;

/** The host has no handler of this name yet. */
export function isMissingCommand(error: unknown): boolean {
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return MISSING_COMMAND.test(text);
}

async function orWhenMissing<T>(call: () => Promise<T>, fallback: T): Promise<T> {
  try {
    return await call();
  } catch (error) {
    if (isMissingCommand(error)) return fallback;
    throw error;
  }
}

export const CACHE_TOASTS = {
  limit: "Лимит кэша применён: старые временные копии очищены.",
  cleared: "Кэш очищен. Подписки, история, избранное и очередь чтения не изменены.",
  siteData: "Данные сайтов удалены. Согласия cookie и входы потребуется подтвердить заново.",
} as const;

interface Inputs {
  readonly articles: readonly Article[];
  readonly browserTemporary: number;
  readonly readerCopies: number;
  readonly selected: string | null;
  readonly limitMb: number;
  readonly booted: boolean;
  readonly enabled: boolean;
}

function sameInputs(a: Inputs | null, b: Inputs): boolean {
  if (!a) return false;
  return (Object.keys(b) as Array<keyof Inputs>).every((key) => a[key] === b[key]);
}

const NOTHING_MEASURED: CacheBudgetState = {
  storedBytes: 0,
  browser: ZERO_BROWSER_STATS,
  measuring: false,
  measuredOnce: false,
  enforcing: false,
  operation: "",
  confirmation: "",
  dialogOpen: false,
  error: "",
};
export class CacheBudget extends StateCell<CacheBudgetState> {
  private readonly detach: Array<() => void>;
  private measurement = 0;
  private autoMeasureStarted = false;
  private lastInputs: Inputs | null = null;
  private totalOf: { articles: readonly Article[]; total: number } | null = null;

  constructor(private readonly deps: CacheBudgetDeps) {
    super(NOTHING_MEASURED);
    const evaluate = () => this.evaluate();
    this.detach = [deps.store.subscribe(evaluate), deps.persistence.subscribe(evaluate), deps.subscribeSelection(evaluate)];
    this.evaluate();
  }

  dispose(): void {
    for (const detach of this.detach.splice(0)) detach();
    this.stopListeners();
  }

  /** Every change is told, then the budget is looked at again with it. */
  protected override set(change: Partial<CacheBudgetState>): void {
    super.set(change);
    this.evaluate();
  }

  private get locale() {
    return this.deps.store.get().ui.locale;
  }

  private toast(text: string): void {
    this.deps.toasts.showToast(translate(this.locale, text));
  }

  private inMemoryTotal(articles: readonly Article[]): number {
    if (this.totalOf?.articles !== articles) {
      const total = this.totalOf
        ? readerCacheTotalAfter(this.totalOf.articles, this.totalOf.total, articles)
        : readerCacheTotal(articles);
      this.totalOf = { articles, total };
    }
    return this.totalOf.total;
  }

  numbers(): CacheNumbers {
    const { storedBytes, browser } = this.get();
    const limitMb = this.deps.store.get().ui.cacheLimitMb;
    const readerCopies = Math.max(storedBytes, this.inMemoryTotal(this.deps.store.get().articles));
    const counted = readerCopies + browser.browserTemporaryBytes;
    const limitBytes = limitMb * MEBIBYTE;
    return {
      readerCopies,
      counted,
      withSiteData: readerCopies + browser.browserProfileBytes,
      limitBytes,
      meterFill: limitBytes > 0 ? Math.min(100, (counted / limitBytes) * 100) : 0,
    };
  }

  // Measuring.

  private async measureBoth(): Promise<{ stored: number; browser: BrowserCacheStats }> {
    const [stored, browser] = await Promise.all([
      this.deps.host.storedReaderCacheBytes(),
      orWhenMissing(() => this.deps.host.cacheStats(), ZERO_BROWSER_STATS),
    ]);
    return { stored: Math.max(0, stored), browser };
  }

  /** The automatic measurement: once after the boot, and each time the dialog opens. */
  async measureAutomatically(): Promise<void> {
    const generation = ++this.measurement;
    const inDialog = this.get().dialogOpen;
    if (inDialog) this.set({ measuring: true });
    try {
      const { stored, browser } = await this.measureBoth();
      if (generation !== this.measurement) return;
      this.set({ storedBytes: stored, browser, measuredOnce: true });
    } catch (error) {
      console.error("Не удалось измерить кэш WebKitGTK", error);
    } finally {
      if (inDialog && generation === this.measurement) this.set({ measuring: false });
    }
  }

  /** The dialog's "refresh size" button. */
  async refreshSize(): Promise<void> {
    if (this.get().measuring) return;
    const generation = ++this.measurement;
    this.set({ measuring: true, error: "" });
    try {
      const { stored, browser } = await this.measureBoth();
      if (generation === this.measurement) this.set({ storedBytes: stored, browser });
    } catch (error) {
      console.error("Не удалось измерить кэш", error);
      this.set({ error: dataErrorMessage(this.locale, error) });
    } finally {
      this.set({ measuring: false });
    }
  }

  // The limit.

  private inputs(): Inputs {
    const { articles, ui } = this.deps.store.get();
    return {
      articles,
      browserTemporary: this.get().browser.browserTemporaryBytes,
      readerCopies: this.numbers().readerCopies,
      selected: this.deps.selectedArticleId(),
      limitMb: ui.cacheLimitMb,
      booted: this.deps.persistence.bootFinished,
      enabled: this.deps.persistence.persistenceEnabled,
    };
  }

  private evaluate(): void {
    const { persistence } = this.deps;
    if (persistence.bootFinished && !this.autoMeasureStarted) {
      this.autoMeasureStarted = true;
      void this.measureAutomatically();
    }
    if (this.get().enforcing) return;
    const inputs = this.inputs();
    if (sameInputs(this.lastInputs, inputs)) return;
    this.lastInputs = inputs;
    if (!inputs.booted || !inputs.enabled || inputs.limitMb === 0) return;
    if (this.numbers().counted <= inputs.limitMb * MEBIBYTE) return;
    void this.enforce();
  }

  private async enforce(): Promise<void> {
    const { store, host } = this.deps;
    this.set({ enforcing: true });
    try {
      const limitMb = store.get().ui.cacheLimitMb;
      const limitBytes = limitMb * MEBIBYTE;
      const temporary = this.get().browser.browserTemporaryBytes;
      const protectedId = this.deps.selectedArticleId() ?? "";
      const copiesAtStart = this.numbers().readerCopies;
      const stored = await host.trimStoredReaderCache(limitBytes, temporary, protectedId);
      this.set({ storedBytes: Math.max(0, stored) });
      let plannedTotal = 0;
      store.update((state) => {
        const plan = planReaderCacheTrim(state.articles, limitMb, temporary, protectedId);
        plannedTotal = readerCacheTotal(plan);
        return plannedTotal < copiesAtStart ? { ...state, articles: plan } : state;
      });
      if (plannedTotal + temporary > limitBytes && temporary > 0) {
        await this.deps.closeArticleBrowser?.();
        await host.clearEmbeddedBrowserCache();
        const browser = this.get().browser;
        this.set({
          browser: {
            ...browser,
            browserHttpBytes: 0,
            browserCodeBytes: 0,
            browserGpuBytes: 0,
            browserServiceBytes: 0,
            browserTemporaryBytes: 0,
            browserProfileBytes: Math.max(browser.browserSiteDataBytes, browser.browserProfileBytes - temporary),
          },
        });
      }
      this.toast(CACHE_TOASTS.limit);
    } catch (error) {
      console.error("Не удалось применить лимит кэша", error);
    } finally {
      this.set({ enforcing: false });
    }
  }

  // The dialog and its two clearings.

  openDialog(): void {
    this.set({ dialogOpen: true, error: "" });
    void this.measureAutomatically();
  }

  closeDialog(): void {
    if (this.get().dialogOpen) this.set({ dialogOpen: false, confirmation: "" });
  }

  askConfirmation(kind: CacheConfirmation): void {
    this.set({ confirmation: kind });
  }

  closeConfirmation(): void {
    if (this.get().operation === "" && this.get().confirmation !== "") this.set({ confirmation: "" });
  }

  setLimit(limitMb: number): void {
    this.deps.store.update((state) =>
      state.ui.cacheLimitMb === limitMb ? state : { ...state, ui: { ...state.ui, cacheLimitMb: limitMb } },
    );
  }

  async clearCache(): Promise<void> {
    if (this.get().operation !== "") return;
    const { store, host, persistence } = this.deps;
    this.set({ confirmation: "", operation: "cache-clear", error: "" });
    persistence.setPersistenceEnabled(false);
    try {
      await this.deps.closeArticleBrowser?.();
      await host.clearStoredReaderCache(false);
      // The emptied copies go to the store as one difference of their own while persistence waits.
      store.update((state) => {
        const articles = clearReaderCopies(state.articles);
        return articles.some((article, index) => article !== state.articles[index]) ? { ...state, articles } : state;
      });
      await persistence.persistNow();
      this.set({ storedBytes: 0 });
      await orWhenMissing(() => host.clearEmbeddedBrowserCache(), undefined);
      const browser = await orWhenMissing(() => host.cacheStats(), ZERO_BROWSER_STATS);
      this.set({ browser });
      this.toast(CACHE_TOASTS.cleared);
    } catch (error) {
      console.error("Не удалось очистить кэш", error);
      this.set({ error: dataErrorMessage(this.locale, error) });
    } finally {
      persistence.setPersistenceEnabled(true);
      this.set({ operation: "" });
    }
  }

  async deleteSiteData(): Promise<void> {
    if (this.get().operation !== "") return;
    this.set({ confirmation: "", operation: "site-data-clear", error: "" });
    try {
      await this.deps.closeArticleBrowser?.();
      await this.deps.host.clearEmbeddedBrowserSiteData();
      this.set({ browser: ZERO_BROWSER_STATS });
      this.toast(CACHE_TOASTS.siteData);
    } catch (error) {
      console.error("Не удалось удалить данные сайтов", error);
      this.set({ error: dataErrorMessage(this.locale, error) });
    } finally {
      this.set({ operation: "" });
    }
  }
}
