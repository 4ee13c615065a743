// The reading side of the window in one place: what is selected and filtered, which article is
// open, the list's remembered places, the menus of the sources pane and the add-source dialog.
// Library changes go through the store as updates of its latest state; everything else here lives
// only while the page does.

import type { LibraryStore } from "../library/libraryStore";
import { StateCell } from "../library/stateCell";
import { Emitter } from "../library/emitter";
import { isoNow } from "../library/records";
import type { Article, FeedDensity, Locale, Snapshot } from "../library/records";
import { folderErrorText, FolderValidationError } from "../library/folders";
import { errorMessage, translate } from "../texts/translate";
import type { Toasts } from "../feedback/toasts";
import { undoActionLabel } from "../feedback/toasts";
import type { Confirmations } from "../feedback/confirmation";
import type { FeedFetchResult } from "../library/records";
import { ANY_DATE, firstOfMonth, shiftMonth } from "../search/dateFilter";
import type { DateFilter } from "../search/dateFilter";
import { feedSelection } from "./selection";
import type { SelectionKey } from "./selection";
import {
  folderForName,
  keptLibraryItems,
  moveFeedToFolder,
  renameFeed,
  renamedFeedName,
  setFeedAppearance,
  setRead,
  unreadInFolder,
  unsubscribe,
} from "../library/feedChanges";
import type { FeedAppearance } from "../library/feedChanges";
import { folderMenuPosition, sourceMenuPosition } from "./menuPosition";
import { EMPTY_ADD_SOURCE_FORM, UnreadableSiteAddress, buildNewSource, existingFeed, withNewSource } from "../refresh/addSource";
import type { AddSourceForm } from "../refresh/addSource";
import type { FetchTokens } from "../refresh/fetchTokens";
import type { Refresher } from "../refresh/refreshAll";
import type { OlderPages } from "../refresh/olderPages";
import { LIST_PAGE, ListMemory, ListedArticles, viewKey } from "./listView";
import type { View, ViewFilters } from "./listView";
import { setMark, toggleMark, toggleRead } from "./marking";
import type { MarkField } from "./marking";
import { currentDate } from "../clock/clock";
import type { Clock } from "../clock/clock";

export type SectionTab = "sources" | "feed" | "reader";

export interface SourceMenuState {
  readonly feedId: string;
  readonly articleId: string | null;
  readonly x: number;
  readonly y: number;
}

export interface FolderMenuState {
  readonly folderId: string;
  readonly x: number;
  readonly y: number;
}

export interface AddSourceState {
  readonly open: boolean;
  readonly form: AddSourceForm;
  readonly busy: boolean;
  readonly error: string;
}

export interface ReadingState {
  readonly selection: SelectionKey;
  readonly search: string;
  readonly dateFilter: DateFilter;
  readonly selectedArticleId: string | null;
  readonly loadingBodyId: string | null;
  readonly visibleCount: number;
  readonly expandedClusterIds: readonly string[];
  readonly tab: SectionTab;
  readonly sourceMenu: SourceMenuState | null;
  readonly folderMenu: FolderMenuState | null;
  readonly addSource: AddSourceState;
  readonly datePopoverOpen: boolean;
  readonly calendarMonth: number;
  /** A scroll offset to put back once the list of this view key has drawn. */
  readonly scrollRestore: { readonly key: string; readonly top: number } | null;
  /** Counts up with each opening, so a late body load cannot clear a newer article's mark. */
  readonly openCount: number;
}

/** How far the list is drawn and the place it is to scroll back to: only the list draws these. */
type ListPlaceField = "visibleCount" | "scrollRestore";
const LIST_PLACE_FIELDS: ReadonlySet<string> = new Set<ListPlaceField>(["visibleCount", "scrollRestore"]);

/** The reading state the window and its panes draw, without the list's own place. */
export type SharedReadingState = Omit<ReadingState, ListPlaceField>;

export interface ReadingDeps {
  readonly store: LibraryStore;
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
  readonly clock: Clock;
  readonly newId?: () => string;
}

function initialState(now: Date): ReadingState {
  return {
    selection: "all",
    search: "",
    dateFilter: ANY_DATE,
    selectedArticleId: null,
    loadingBodyId: null,
    visibleCount: LIST_PAGE,
    expandedClusterIds: [],
    tab: "feed",
    sourceMenu: null,
    folderMenu: null,
    addSource: { open: false, form: EMPTY_ADD_SOURCE_FORM, busy: false, error: "" },
    datePopoverOpen: false,
    calendarMonth: firstOfMonth(now).getTime(),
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

export class ReadingController extends StateCell<ReadingState> {
  private shared: ReadingState;
  private readonly openings = new Emitter<Parameters<OpenListener>>();
  private readonly marks = new Emitter<Parameters<MarkListener>>();
  private readonly memory = new ListMemory();
  private scrollTop: () => number = () => 0;
  private focusSearchBox: () => void = () => undefined;
  private readonly listed = new ListedArticles();

  constructor(private readonly deps: ReadingDeps) {
    super(initialState(currentDate(deps.clock)));
    this.shared = this.get();
  }

  /**
   * The state as the window draws it: the same record while only the list's own place changes,
   * so that the list growing as it is scrolled, or putting its place back, draws the list pane
   * alone (which reads `get`) rather than the whole window.
   */
  getShared = (): SharedReadingState => this.shared;

  /** Other features follow the openings and marks: the reader view fetches copies from them. */
  onArticleOpened(listener: OpenListener): () => void {
    return this.openings.on(listener);
  }

  onMarked(listener: MarkListener): () => void {
    return this.marks.on(listener);
  }

  protected override set(change: Partial<ReadingState>): void {
    const next = { ...this.get(), ...change };
    if (Object.keys(change).some((field) => !LIST_PLACE_FIELDS.has(field))) this.shared = next;
    this.replace(next);
  }

  private now(): Date {
    return currentDate(this.deps.clock);
  }

  private newId(): string {
    return this.deps.newId ? this.deps.newId() : crypto.randomUUID();
  }

  private get library(): Snapshot {
    return this.deps.store.get();
  }

  private get locale(): Locale {
    return this.library.ui.locale;
  }

  private t(text: string, values?: Record<string, string | number>): string {
    return translate(this.locale, text, values);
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
    this.switchView({ selection: "all" }, { tab: "feed", selectedArticleId: null, sourceMenu: null, folderMenu: null });
  }

  setSearch(text: string): void {
    if (text === this.get().search) return;
    this.switchView({ search: text });
  }

  setDateFilter(filter: DateFilter): void {
    this.switchView({ dateFilter: filter }, { datePopoverOpen: false });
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
      sourceMenu: null,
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

  // The source and folder menus.

  openSourceMenu(feedId: string, x: number, y: number, articleId: string | null = null): void {
    const at = sourceMenuPosition({ x, y }, window.innerWidth, window.innerHeight);
    this.set({ sourceMenu: { feedId, articleId, ...at }, folderMenu: null });
  }

  closeSourceMenu(): void {
    if (this.get().sourceMenu) this.set({ sourceMenu: null });
  }

  openFolderMenu(folderId: string, x: number, y: number): void {
    const at = folderMenuPosition({ x, y }, window.innerWidth, window.innerHeight);
    this.set({ folderMenu: { folderId, ...at }, sourceMenu: null });
  }

  closeFolderMenu(): void {
    if (this.get().folderMenu) this.set({ folderMenu: null });
  }

  closeMenus(): boolean {
    const open = this.get().sourceMenu !== null || this.get().folderMenu !== null || this.get().datePopoverOpen;
    if (open) this.set({ sourceMenu: null, folderMenu: null, datePopoverOpen: false });
    return open;
  }

  renameFeed(feedId: string, text: string): string {
    const feed = this.library.feeds.find((entry) => entry.id === feedId);
    if (!feed) return "";
    const name = renamedFeedName(feed.name, text);
    if (name === "") return "";
    this.update((state) => renameFeed(state, feedId, name));
    this.deps.toasts.showToast(this.t("Источник переименован: «{name}».", { name }));
    return name;
  }

  setFeedAppearance(feedId: string, look: FeedAppearance): void {
    this.update((state) => setFeedAppearance(state, feedId, look));
  }

  moveFeedToFolder(feedId: string, folderId: string): void {
    const before = this.library;
    const feed = before.feeds.find((entry) => entry.id === feedId);
    const folder = before.folders.find((entry) => entry.id === folderId);
    if (!feed || (folderId !== "" && !folder)) return;
    this.update((state) => moveFeedToFolder(state, feedId, folderId));
    this.set({ sourceMenu: null });
    this.deps.toasts.showToast(
      folder
        ? this.t("Источник «{name}» перемещён в папку «{folder}».", { name: feed.name, folder: folder.name })
        : this.t("Источник «{name}» перемещён в раздел «Без папки».", { name: feed.name }),
    );
  }

  moveFeedToNewFolder(feedId: string, text: string): void {
    if (text.trim() === "") return;
    let folderId = "";
    try {
      this.update((state) => {
        const choice = folderForName(state.folders, text, this.newId(), isoNow(this.now()));
        folderId = choice.folder.id;
        return choice.created ? { ...state, folders: choice.folders } : state;
      });
    } catch (error) {
      this.deps.toasts.showToast(folderErrorText(error, this.locale));
      return;
    }
    this.moveFeedToFolder(feedId, folderId);
  }

  async unsubscribeFeed(feedId: string): Promise<void> {
    const feed = this.library.feeds.find((entry) => entry.id === feedId);
    if (!feed) return;
    const kept = keptLibraryItems(this.library, feedId);
    const english = this.locale === "en";
    const message =
      kept > 0
        ? english
          ? `Unsubscribe from “${feed.name}”?\n\n${kept} library items will remain available.`
          : `Удалить подписку «${feed.name}»?\n\n${kept} материалов из библиотеки останутся доступными.`
        : this.t("Отменить подписку «{name}» и удалить её публикации?", { name: feed.name });
    const confirmed = await this.deps.confirmations.askConfirmation({
      title: english ? "REMOVE SUBSCRIPTION" : "УДАЛЕНИЕ ПОДПИСКИ",
      message,
      confirmLabel: english ? "REMOVE SUBSCRIPTION" : "УДАЛИТЬ ПОДПИСКУ",
      danger: true,
    });
    if (!confirmed) return;
    this.deps.tokens.invalidateFetches(feedId);
    const selected = this.get().selectedArticleId;
    const selectedGoes =
      kept === 0 &&
      selected !== null &&
      this.library.articles.some((article) => article.id === selected && article.feedId === feedId);
    this.update((state) => unsubscribe(state, feedId));
    if (this.get().selection === feedSelection(feedId)) this.switchView({ selection: "all" });
    this.set({ sourceMenu: null, ...(selectedGoes ? { selectedArticleId: null } : {}) });
    this.deps.toasts.showToast(this.t("Подписка удалена."));
  }

  markFolderRead(folderId: string): void {
    const folder = this.library.folders.find((entry) => entry.id === folderId);
    const ids = unreadInFolder(this.library, folderId);
    if (!folder || ids.length === 0) return;
    this.update((state) => setRead(state, ids, true));
    this.set({ folderMenu: null });
    const english = this.locale === "en";
    this.deps.toasts.showUndoToast(
      english
        ? `Marked as read in “${folder.name}”: ${ids.length}`
        : `В папке «${folder.name}» отмечено прочитанными: ${ids.length}`,
      undoActionLabel(this.locale),
      () => this.update((state) => setRead(state, ids, false)),
    );
  }

  // The date popover.

  toggleDatePopover(): void {
    if (this.get().datePopoverOpen) {
      this.set({ datePopoverOpen: false });
      return;
    }
    const filter = this.get().dateFilter;
    const month = filter.mode === "exact" ? new Date(`${filter.date}T12:00:00`) : this.now();
    this.set({
      datePopoverOpen: true,
      calendarMonth: firstOfMonth(Number.isNaN(month.getTime()) ? this.now() : month).getTime(),
    });
  }

  closeDatePopover(): void {
    if (this.get().datePopoverOpen) this.set({ datePopoverOpen: false });
  }

  shiftCalendar(by: number): void {
    this.set({ calendarMonth: shiftMonth(new Date(this.get().calendarMonth), by).getTime() });
  }

  // Refresh and the add-source dialog.

  refreshAll(): void {
    void this.deps.refresher.refreshAll();
  }

  openAddSource(): void {
    this.set({ addSource: { ...this.get().addSource, open: true }, sourceMenu: null, folderMenu: null });
  }

  closeAddSource(): void {
    if (this.get().addSource.open) this.set({ addSource: { ...this.get().addSource, open: false } });
  }

  editAddSource(change: Partial<AddSourceForm>): void {
    const addSource = this.get().addSource;
    this.set({ addSource: { ...addSource, form: { ...addSource.form, ...change } } });
  }

  private setAddSource(change: Partial<AddSourceState>): void {
    this.set({ addSource: { ...this.get().addSource, ...change } });
  }

  async submitAddSource(): Promise<void> {
    const form = this.get().addSource.form;
    const address = form.address.trim();
    this.setAddSource({ error: "" });
    if (address === "") {
      this.setAddSource({ error: this.t("Введите адрес сайта или RSS-ленты.") });
      return;
    }
    this.setAddSource({ busy: true });
    try {
      const result = await this.deps.fetchFeed(address, "", "", false);
      const existing = existingFeed(this.library.feeds, address, result.feedUrl);
      if (existing) {
        this.selectSource(feedSelection(existing.id));
        this.setAddSource({ open: false });
        this.deps.toasts.showToast(this.t("Этот источник уже есть в ленте."));
        return;
      }
      let added: ReturnType<typeof buildNewSource> | null = null;
      const ids = { feedId: this.newId(), folderId: this.newId(), now: isoNow(this.now()) };
      this.update((state) => {
        added = buildNewSource(state, form, result, ids);
        return withNewSource(state, added);
      });
      const source = added as ReturnType<typeof buildNewSource> | null;
      if (!source) return;
      this.switchView(
        { selection: feedSelection(source.feed.id) },
        { selectedArticleId: source.articles[0]?.id ?? null, tab: "feed" },
      );
      this.setAddSource({ form: EMPTY_ADD_SOURCE_FORM, open: false });
      this.deps.toasts.showToast(this.t("Источник «{name}» добавлен.", { name: source.feed.name }));
    } catch (error) {
      console.error("Не удалось прочитать этот источник", error);
      const text =
        error instanceof FolderValidationError
          ? folderErrorText(error, this.locale)
          : errorMessage(this.locale, error instanceof UnreadableSiteAddress ? "" : error, "Не удалось прочитать этот источник.");
      this.setAddSource({ error: text });
    } finally {
      this.setAddSource({ busy: false });
    }
  }
}
