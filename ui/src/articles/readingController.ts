// The reading side of the window in one place: what is selected and filtered, which article is
// open and the list's remembered places. The sources pane's menus, the add-source dialog and the
// date popover keep their own state beside it. Library changes go through the store as updates of
// its latest state; everything else here lives only while the page does.

import { LibraryCell } from "./libraryCell";
import type { LibraryCellDeps } from "./libraryCell";
import { Emitter } from "../library/emitter";
import { isoNow } from "../library/records";
import type { Article, FeedDensity, Snapshot } from "../library/records";
import type { Toasts } from "../feedback/toasts";
import { undoActionLabel } from "../feedback/toasts";
import type { Confirmations } from "../feedback/confirmation";
import type { FeedFetchResult } from "../library/records";
import { ANY_DATE } from "../search/dateFilter";
import type { DateFilter } from "../search/dateFilter";
import { feedSelection } from "./selection";
import type { SelectionKey } from "./selection";
import { setRead } from "../library/feedChanges";
import type { FetchTokens } from "../refresh/fetchTokens";
import type { Refresher } from "../refresh/refreshAll";
import type { OlderPages } from "../refresh/olderPages";
import { LIST_PAGE, ListMemory, ListedArticles, viewKey } from "./listView";
import type { View, ViewFilters } from "./listView";
import { setMark, toggleMark, toggleRead } from "./marking";
import type { MarkField } from "./marking";

export type SectionTab = "sources" | "feed" | "reader";

export interface ReadingState {
  readonly selection: SelectionKey;
  readonly search: string;
  readonly dateFilter: DateFilter;
  readonly selectedArticleId: string | null;
  readonly loadingBodyId: string | null;
  readonly visibleCount: number;
  readonly expandedClusterIds: readonly string[];
  readonly tab: SectionTab;
  /** A scroll offset to put back once the list of this view key has drawn. */
  readonly scrollRestore: { readonly key: string; readonly top: number } | null;
  /** Counts up with each opening, so a late body load cannot clear a newer article's mark. */
  readonly openCount: number;
}

/**
 * What the window does not draw: how far the list is drawn and the place it is to scroll back to,
 * which only the list draws, and the search text, which only the search box, the toolbar (whose
 * list actions depend on what the list holds) and the list draw, each following the state
 * itself, so that a letter typed draws those and not the whole window.
 */
type OwnDrawnField = "visibleCount" | "scrollRestore" | "search";
const OWN_DRAWN_FIELDS: ReadonlySet<string> = new Set<OwnDrawnField>(["visibleCount", "scrollRestore", "search"]);

/** The reading state the window and its panes draw, without the list's own place and the search text. */
export type SharedReadingState = Omit<ReadingState, OwnDrawnField>;

/** Whether a field keeps its value: the same value, or a list of the same items. */
function sameValue(before: unknown, after: unknown): boolean {
  if (Object.is(before, after)) return true;
  if (!Array.isArray(before) || !Array.isArray(after) || before.length !== after.length) return false;
  return before.every((item, index) => Object.is(item, after[index]));
}

export interface ReadingDeps extends LibraryCellDeps {
  readonly fetchFeed: (url: string, etag: string, lastModified: string, force: boolean) => Promise<FeedFetchResult>;
  readonly toasts: Pick<Toasts, "showToast" | "showUndoToast">;
  readonly confirmations: Pick<Confirmations, "askConfirmation">;
  readonly tokens: FetchTokens;
  readonly refresher: Refresher;
  /** Older pages of the view's feeds, asked for when the list has shown everything it holds. */
  readonly olderPages?: OlderPages;
  readonly ensureArticleBody: (articleId: string) => Promise<unknown>;
  readonly isBodyLoaded: (articleId: string) => boolean;
  readonly openUrl: (url: string) => Promise<void>;
}

function initialState(): ReadingState {
  return {
    selection: "all",
    search: "",
    dateFilter: ANY_DATE,
    selectedArticleId: null,
    loadingBodyId: null,
    visibleCount: LIST_PAGE,
    expandedClusterIds: [],
    tab: "feed",
    scrollRestore: null,
    openCount: 0,
  };
}

type ViewChange = Partial<Pick<ReadingState, "selection" | "search" | "dateFilter">> & {
  readonly density?: FeedDensity;
  readonly grouping?: boolean;
};

/** An article was opened; `previousId` is the article selected before, or null. */
export type OpenListener = (article: Article, previousId: string | null) => void;
/** A favourite or read-later mark was set (true) or taken away (false). */
export type MarkListener = (articleId: string, field: MarkField, marked: boolean) => void;

export class ReadingController extends LibraryCell<ReadingState, ReadingDeps> {
  private shared: ReadingState;
  private readonly openings = new Emitter<Parameters<OpenListener>>();
  private readonly marks = new Emitter<Parameters<MarkListener>>();
  private readonly memory = new ListMemory();
  private scrollTop: () => number = () => 0;
  private focusSearchBox: () => void = () => undefined;
  private readonly listed = new ListedArticles();

  constructor(deps: ReadingDeps) {
    super(deps, initialState());
    this.shared = this.get();
  }

  /**
   * The state as the window draws it: the same record while only the list's own place or the
   * search text changes (or a change sets what was already there), so that the list growing as
   * it is scrolled, putting its place back or a letter typed draws the list pane alone (which
   * reads `get`) rather than the whole window.
   */
  getShared = (): SharedReadingState => this.shared;

  /** The search text, for those that draw it. */
  getSearch = (): string => this.get().search;

  /** Other features follow the openings and marks: the reader view fetches copies from them. */
  onArticleOpened(listener: OpenListener): () => void {
    return this.openings.on(listener);
  }

  onMarked(listener: MarkListener): () => void {
    return this.marks.on(listener);
  }

  protected override set(change: Partial<ReadingState>): void {
    const before = this.get();
    const next = { ...before, ...change };
    const fields = Object.keys(change) as (keyof ReadingState)[];
    if (fields.some((field) => !OWN_DRAWN_FIELDS.has(field) && !sameValue(before[field], next[field]))) this.shared = next;
    this.replace(next);
  }

  private update(change: (state: Snapshot) => Snapshot): void {
    this.deps.store.update(change);
  }

  /** The list tells where it is scrolled, so that leaving a view remembers the place. */
  attachList(scrollTop: () => number): () => void {
    this.scrollTop = scrollTop;
    return () => {
      if (this.scrollTop === scrollTop) this.scrollTop = () => 0;
    };
  }

  attachSearchBox(focus: () => void): () => void {
    this.focusSearchBox = focus;
    return () => {
      if (this.focusSearchBox === focus) this.focusSearchBox = () => undefined;
    };
  }

  focusSearch(): void {
    this.focusSearchBox();
  }

  // Views and their remembered places.

  view(state: ReadingState = this.get(), ui = this.library.ui): View {
    return {
      selection: state.selection,
      search: state.search,
      dateFilter: state.dateFilter,
      density: ui.feedDensity,
      grouping: ui.groupSimilar,
    };
  }

  currentViewKey(): string {
    return viewKey(this.view());
  }

  /** The current list; kept while the library, the filters and the day stay the same (menus ask often). */
  listedArticles(): Article[] {
    const { selection, search, dateFilter } = this.get();
    return this.listed.get(this.library, { selection, search, dateFilter }, this.now());
  }

  /** Whether the current list holds any article, without listing a search's whole result. */
  hasListedArticles(): boolean {
    const { selection, search, dateFilter } = this.get();
    return this.listed.any(this.library, { selection, search, dateFilter }, this.now());
  }

  /** The list of a view the list pane draws (its library and search may lag behind while typing). */
  listedArticlesOf(library: Snapshot, filters: ViewFilters, now: Date): Article[] {
    return this.listed.get(library, filters, now);
  }

  lastOpenedArticleId(): string {
    return this.memory.get(this.currentViewKey())?.lastOpenedArticleId ?? "";
  }

  private saveView(lastOpened?: string): void {
    const key = this.currentViewKey();
    const stored = this.memory.get(key);
    this.memory.store(key, {
      scrollTop: this.scrollTop(),
      visibleArticleCount: this.get().visibleCount,
      expandedClusterIds: this.get().expandedClusterIds,
      lastOpenedArticleId: lastOpened ?? stored?.lastOpenedArticleId ?? "",
    });
  }

  private switchView(change: ViewChange, extra: Partial<ReadingState> = {}): void {
    this.saveView();
    const next = { ...this.get(), ...change };
    const ui = this.library.ui;
    const key = viewKey({
      ...this.view(next, ui),
      density: change.density ?? ui.feedDensity,
      grouping: change.grouping ?? ui.groupSimilar,
    });
    const stored = this.memory.get(key);
    this.set({
      selection: next.selection,
      search: next.search,
      dateFilter: next.dateFilter,
      visibleCount: Math.max(LIST_PAGE, stored?.visibleArticleCount ?? LIST_PAGE),
      expandedClusterIds: stored?.expandedClusterIds ?? [],
      scrollRestore: { key, top: stored?.scrollTop ?? 0 },
      ...extra,
    });
  }

  /** The list applied the restore for this key (or it is no longer current). */
  scrollRestored(key: string): void {
    if (this.get().scrollRestore?.key === key) this.set({ scrollRestore: null });
  }

  selectSource(key: SelectionKey): void {
    if (key === this.get().selection) {
      this.setTab("feed");
      return;
    }
    this.switchView({ selection: key }, { tab: "feed" });
  }

  /** After the library was replaced: every article listed, none selected. */
  showAllArticles(): void {
    this.switchView({ selection: "all" }, { tab: "feed", selectedArticleId: null });
  }

  setSearch(text: string): void {
    if (text === this.get().search) return;
    this.switchView({ search: text });
  }

  setDateFilter(filter: DateFilter): void {
    this.switchView({ dateFilter: filter });
  }

  clearFilters(): void {
    this.switchView({ search: "", dateFilter: ANY_DATE });
  }

  setDensity(density: FeedDensity): void {
    if (density === this.library.ui.feedDensity) return;
    this.switchView({ density });
    this.update((state) => ({ ...state, ui: { ...state.ui, feedDensity: density } }));
  }

  toggleGrouping(): void {
    const grouping = !this.library.ui.groupSimilar;
    this.switchView({ grouping });
    this.update((state) => ({ ...state, ui: { ...state.ui, groupSimilar: grouping } }));
  }

  /** Opens or closes the member list of a story in the current view. */
  toggleClusterExpanded(clusterId: string): void {
    const expanded = this.get().expandedClusterIds;
    this.set({
      expandedClusterIds: expanded.includes(clusterId) ? expanded.filter((id) => id !== clusterId) : [...expanded, clusterId],
    });
  }

  loadMore(itemCount: number): void {
    if (this.get().visibleCount >= itemCount) {
      void this.deps.olderPages?.loadOlderPages(this.get(), this.currentViewKey());
      return;
    }
    this.set({ visibleCount: Math.min(itemCount, this.get().visibleCount + LIST_PAGE) });
  }

  /** The older-pages loader the list's end and status line consult, when there is one. */
  get older(): OlderPages | undefined {
    return this.deps.olderPages;
  }

  /** An older page arrived for a load started in a view: that view, if still shown, grows. */
  olderPageAdded(viewKey: string): void {
    if (viewKey === this.currentViewKey()) this.set({ visibleCount: this.get().visibleCount + LIST_PAGE });
  }

  /** The whole feed with one article chosen (after subscribing to several sources at once). */
  showAllWithArticle(articleId: string | null): void {
    this.switchView({ selection: "all" }, { selectedArticleId: articleId, tab: "feed" });
  }

  /** A new feed shown alone, with its newest article chosen. */
  showFeedWithArticle(feedId: string, articleId: string | null): void {
    this.switchView({ selection: feedSelection(feedId) }, { selectedArticleId: articleId, tab: "feed" });
  }

  /** The open article is gone (its feed was unsubscribed). */
  deselectArticle(): void {
    this.set({ selectedArticleId: null });
  }

  /** A selection whose folder or feed is gone falls back to the whole feed. */
  leaveSelection(key: SelectionKey): void {
    if (this.get().selection === key) this.switchView({ selection: "all" });
  }

  setTab(tab: SectionTab): void {
    if (this.get().tab !== tab) this.set({ tab });
  }

  // Opening and marking articles.

  openArticle(article: Article, otherIds: readonly string[] = []): void {
    this.saveView(article.id);
    const openCount = this.get().openCount + 1;
    const previousId = this.get().selectedArticleId;
    const loaded = this.deps.isBodyLoaded(article.id);
    this.set({
      openCount,
      selectedArticleId: article.id,
      loadingBodyId: loaded ? null : article.id,
      tab: "reader",
    });
    this.openings.emit(article, previousId);
    const ids = new Set([article.id, ...otherIds]);
    // Marked read after the list has drawn the opening; nothing changes when all were read.
    queueMicrotask(() => this.update((state) => setRead(state, ids, true)));
    if (loaded) return;
    void this.deps
      .ensureArticleBody(article.id)
      .catch((error: unknown) => console.error("Не удалось загрузить сохранённый текст публикации", error))
      .finally(() => {
        if (this.get().openCount === openCount) this.set({ loadingBodyId: null });
      });
  }

  private toggleMarkWithUndo(articleId: string, field: MarkField, added: string, removed: string): void {
    let toggled: ReturnType<typeof toggleMark> = null;
    this.update((state) => {
      toggled = toggleMark(state, articleId, field, isoNow(this.now()));
      return toggled ? toggled.state : state;
    });
    const done = toggled as ReturnType<typeof toggleMark>;
    if (!done) return;
    const previous = done.previous;
    this.marks.emit(articleId, field, done.next !== null);
    this.deps.toasts.showUndoToast(this.t(done.next !== null ? added : removed), undoActionLabel(this.locale), () =>
      this.update((state) => setMark(state, articleId, field, previous)),
    );
  }

  toggleFavorite(articleId: string): void {
    this.toggleMarkWithUndo(articleId, "favoriteAt", "Добавлено в избранное", "Удалено из избранного");
  }

  toggleReadLater(articleId: string): void {
    this.toggleMarkWithUndo(
      articleId,
      "readLaterAt",
      "Добавлено в список «Прочитать позже»",
      "Удалено из списка «Прочитать позже»",
    );
  }

  toggleRead(articleId: string): void {
    this.update((state) => toggleRead(state, articleId));
  }

  /** "Mark all" only for the unfiltered whole feed; otherwise the current list. */
  markListReadLabel(): string {
    const whole = this.get().selection === "all" && this.get().search.trim() === "" && this.get().dateFilter.mode === "any";
    return this.t(whole ? "ОТМЕТИТЬ ВСЁ ПРОЧИТАННЫМ" : "ОТМЕТИТЬ ТЕКУЩИЙ СПИСОК ПРОЧИТАННЫМ");
  }

  markListRead(): void {
    const ids = this.listedArticles().map((article) => article.id);
    this.update((state) => setRead(state, ids, true));
    this.deps.toasts.showToast(this.t("Текущий список отмечен прочитанным."));
  }

  /** A link of a shown article opens with the system's handler, outside the window. */
  openLink(url: string): void {
    if (url.trim() === "") return;
    void this.deps.openUrl(url).catch((error: unknown) => console.error("Не удалось открыть ссылку", error));
  }

  openOriginal(article: Article): void {
    if (article.url.trim() === "") return;
    void this.deps.openUrl(article.url).catch((error: unknown) => console.error("Не удалось открыть оригинал публикации", error));
  }

  // Refresh.

  refreshAll(): void {
    void this.deps.refresher.refreshAll();
  }
}
