// The starter catalog dialog's state and what its controls do. The state lives only while the page
// does; what the user subscribes to reaches the library (and, through it, the store).

import { LibraryCell } from "../articles/libraryCell";
import type { LibraryCellDeps } from "../articles/libraryCell";
import type { FeedFetchResult } from "../library/records";
import type { StarterCategoryId, StarterRegion } from "./catalogEntries";
import type { StarterOrder } from "./starterCatalog";
import { featuredIds, selectedEntries, toggledCategory } from "./starterCatalog";
import { fetchStarterEntries, withStarterFeeds } from "./starterSubscription";

export interface CatalogState {
  readonly open: boolean;
  readonly region: StarterRegion;
  readonly category: StarterCategoryId;
  readonly search: string;
  readonly order: StarterOrder;
  readonly selection: readonly string[];
  readonly busy: boolean;
  readonly progress: { readonly current: number; readonly total: number };
  readonly error: string;
}

export interface CatalogDeps extends LibraryCellDeps {
  readonly fetchFeed: (url: string, etag: string, lastModified: string, force: boolean) => Promise<FeedFetchResult>;
  readonly showToast: (text: string) => void;
  /** Shows the whole feed with the given article opened in the list. */
  readonly showAll: (firstArticleId: string | null) => void;
  /** Closes the window's open menus when the catalog opens. */
  readonly closeMenus?: () => void;
}

const CLOSED: CatalogState = {
  open: false,
  region: "ru",
  category: "games",
  search: "",
  order: "recommended",
  selection: [],
  busy: false,
  progress: { current: 0, total: 0 },
  error: "",
};

export class CatalogController extends LibraryCell<CatalogState, CatalogDeps> {
  private startupRuleApplied = false;

  constructor(deps: CatalogDeps) {
    super(deps, CLOSED);
  }

  /** Opened from the File menu or the first-run panel: everything as at a first opening. */
  openStarterCatalog(region: StarterRegion = this.locale): void {
    this.deps.closeMenus?.();
    this.set({
      open: true,
      region,
      selection: [],
      error: "",
      progress: { current: 0, total: 0 },
      category: "games",
      search: "",
      order: "recommended",
    });
  }

  /** At start-up: the loaded language, nothing selected; the rest as it was. */
  openAtStartup(): void {
    this.set({ open: true, region: this.locale, selection: [] });
  }

  /** The start-up rule: never seen and nothing subscribed; applied once, at the first ask after the load. */
  openAtStartupIfDue(): void {
    if (this.startupRuleApplied) return;
    this.startupRuleApplied = true;
    const library = this.deps.store.get();
    if (!library.ui.starterCatalogSeen && !library.feeds.some((feed) => feed.subscribed)) this.openAtStartup();
  }

  /** The "×" and Escape: closed without marking the catalog seen; not while adding. */
  close(): boolean {
    if (!this.get().open || this.get().busy) return false;
    this.set({ open: false });
    return true;
  }

  setStarterRegion(region: StarterRegion): void {
    this.set({ region, selection: [], category: "games", search: "", error: "" });
  }

  setCategory(category: StarterCategoryId): void {
    this.set({ category });
  }

  setSearch(search: string): void {
    this.set({ search });
  }

  setOrder(order: StarterOrder): void {
    this.set({ order });
  }

  toggleStarterEntry(id: string): void {
    const selection = this.get().selection;
    this.set({ selection: selection.includes(id) ? selection.filter((entry) => entry !== id) : [...selection, id] });
  }

  toggleStarterCategory(category: StarterCategoryId): void {
    this.set({ selection: toggledCategory(this.get().selection, this.get().region, category) });
  }

  selectRecommended(): void {
    this.set({ selection: featuredIds(this.get().region) });
  }

  clearSelection(): void {
    this.set({ selection: [] });
  }

  private markSeen(): void {
    this.deps.store.update((state) =>
      state.ui.starterCatalogSeen ? state : { ...state, ui: { ...state.ui, starterCatalogSeen: true } },
    );
  }

  skipStarterCatalog(): void {
    if (this.get().busy) return;
    this.markSeen();
    this.set({ open: false, error: "" });
  }

  async subscribeStarterSelection(): Promise<void> {
    if (this.get().busy) return;
    const chosen = selectedEntries(this.get().selection, this.get().region);
    if (chosen.length === 0) {
      this.set({ error: this.t("Выберите хотя бы один источник.") });
      return;
    }
    this.set({ busy: true, error: "", progress: { current: 0, total: chosen.length } });
    try {
      const run = await fetchStarterEntries(chosen, {
        library: () => this.deps.store.get(),
        fetchFeed: this.deps.fetchFeed,
        newId: () => this.newId(),
        clock: this.deps.clock,
        progress: (current, total) => this.set({ progress: { current, total } }),
      });
      let added = 0;
      let firstArticle: string | null = null;
      if (run.feeds.length > 0) {
        this.deps.store.update((state) => {
          const next = withStarterFeeds(state, run);
          added = next.added.length;
          const ids = new Set(next.added.map((feed) => feed.id));
          firstArticle = next.state.articles.find((article) => ids.has(article.feedId))?.id ?? null;
          return next.state;
        });
      }
      if (added > 0) {
        this.deps.showAll(firstArticle);
        this.set({ open: false });
        this.deps.showToast(
          run.failed > 0
            ? this.t("Добавлено: {added}. Не удалось: {failed}.", { added, failed: run.failed })
            : this.t("Добавлено источников: {count}.", { count: added }),
        );
      } else if (run.failed > 0) {
        this.set({ error: this.t("Не удалось добавить выбранные источники.") });
      } else {
        this.markSeen();
        this.set({ open: false });
        this.deps.showToast(this.t("Добавлено источников: {count}.", { count: 0 }));
      }
    } finally {
      this.set({ busy: false, progress: { current: 0, total: 0 } });
    }
  }
}
