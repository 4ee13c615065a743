// The right pane's view mode (the feed's text, the reader copy or the live site) and the reader
// copies' fetching:
// which article is being fetched in the foreground, the error of the last failed fetch, and the
// copies fetched quietly when an article is marked for the library.
//
// A fetch always writes into its own article, found by id when it ends, so a copy that arrives
// after the user moved on lands where it belongs and never in the article now shown. The error is
// kept with its article's id and shown only while that article is selected. A failure writes
// nothing: the article keeps its feed text, its existing copy and its read mark.

import type { LibraryStore } from "../library/libraryStore";
import type { Article, ArticleBodyChange, ViewMode } from "../library/records";
import { replaceArticle } from "../library/replaceArticle";
import type { FullArticlePage } from "../host/hostClient";
import type { Toasts } from "../feedback/toasts";
import { translate } from "../texts/translate";
import type { MarkField } from "../articles/marking";
import type { ReadingController } from "../articles/readingController";
import { readerErrorText } from "./readerPipeline";
import { feedTextOf } from "./readerText";
import type { ReaderExtraction } from "./readerPipeline";
import type { ExtractArticle } from "./readerExtractor";
import { currentDate } from "../clock/clock";
import type { Clock } from "../clock/clock";
import { StateCell } from "../library/stateCell";
import { Emitter } from "../library/emitter";

/** The modes this pane can show. */
export type ReaderViewMode = ViewMode;

/**
 * The view mode changed: `opened` is the article whose opening chose it, or null when the user
 * picked a tab (Site mode follows both: it starts with an opened site article and ends on a tab).
 */
export type ViewModeListener = (mode: ViewMode, opened: Article | null) => void;

export interface ReaderError {
  readonly articleId: string;
  readonly message: string;
}

export interface ReaderViewState {
  readonly viewMode: ReaderViewMode;
  /** The one article whose copy is being fetched in the foreground. */
  readonly fetchingArticleId: string | null;
  readonly error: ReaderError | null;
  /** Raised whenever the view should scroll back to its top. */
  readonly scrollRequest: number;
}

export interface ReaderDeps {
  readonly store: LibraryStore;
  readonly reading: ReadingController;
  readonly fetchFullArticle: (url: string) => Promise<FullArticlePage>;
  /** Makes the copy of a fetched page (readerExtractor in the program). */
  readonly extract: ExtractArticle;
  readonly ensureArticleBody: (articleId: string) => Promise<ArticleBodyChange | null>;
  /** Whether the article's stored body is in memory already, so that loading it answers nothing. */
  readonly isBodyLoaded: (articleId: string) => boolean;
  readonly toasts: Pick<Toasts, "showToast">;
  readonly clock: Clock;
}

export const READER_SAVED_TOAST = "Mozilla Readability выделил текст и сохранил его локально.";

export class ReaderController extends StateCell<ReaderViewState> {
  private openToken = 0;
  private readonly detach: Array<() => void>;
  private readonly modeChanges = new Emitter<Parameters<ViewModeListener>>();

  constructor(private readonly deps: ReaderDeps) {
    super({ viewMode: "rss", fetchingArticleId: null, error: null, scrollRequest: 0 });
    this.detach = [
      deps.reading.onArticleOpened((article, previousId) => this.articleOpened(article, previousId)),
      deps.reading.onMarked((articleId, field, marked) => this.marked(articleId, field, marked)),
    ];
  }

  dispose(): void {
    for (const detach of this.detach.splice(0)) detach();
    this.stopListeners();
    this.modeChanges.clear();
  }

  onViewModeChanged(listener: ViewModeListener): () => void {
    return this.modeChanges.on(listener);
  }

  private changeMode(viewMode: ViewMode, opened: Article | null, change: Partial<ReaderViewState> = {}): void {
    this.set({ ...change, viewMode });
    this.modeChanges.emit(viewMode, opened);
  }

  private article(id: string | null): Article | undefined {
    if (id === null) return undefined;
    return this.deps.store.get().articles.find((article) => article.id === id);
  }

  private get selected(): Article | undefined {
    return this.article(this.deps.reading.get().selectedArticleId);
  }

  private scrollToTop(): void {
    this.set({ scrollRequest: this.get().scrollRequest + 1 });
  }

  /** The error to show for the selected article, if it has one. */
  errorFor(articleId: string | null): string {
    const error = this.get().error;
    return error && error.articleId === articleId ? error.message : "";
  }

  // View modes.

  /** The mode an opened article starts in: its source's remembered one, when remembering is on. */
  chooseViewMode(article: Article): ReaderViewMode {
    const ui = this.deps.store.get().ui;
    if (!ui.rememberSourceViewModes) return "rss";
    const remembered = Object.prototype.hasOwnProperty.call(ui.sourceViewModes, article.feedId)
      ? ui.sourceViewModes[article.feedId]
      : undefined;
    return remembered ?? "rss";
  }

  /** The mode becomes the selected article's source's remembered one, when remembering is on. */
  rememberViewMode(mode: ReaderViewMode): void {
    const article = this.selected;
    if (!article) return;
    this.deps.store.update((state) => {
      const ui = state.ui;
      if (!ui.rememberSourceViewModes || article.feedId === "" || ui.sourceViewModes[article.feedId] === mode) return state;
      return { ...state, ui: { ...ui, sourceViewModes: { ...ui.sourceViewModes, [article.feedId]: mode } } };
    });
  }

  showRssView(): void {
    this.changeMode("rss", null);
    this.rememberViewMode("rss");
    this.scrollToTop();
  }

  /** Site mode's own opening: the mode changes, what the site shows is Site mode's to say. */
  showSiteMode(): void {
    this.changeMode("site", null);
  }

  scrollReaderToTop(): void {
    this.scrollToTop();
  }

  showReaderView(): void {
    this.changeMode("reader", null);
    this.rememberViewMode("reader");
    this.scrollToTop();
    const article = this.selected;
    if (article && article.readerHtml === "" && this.get().fetchingArticleId !== article.id) void this.fetchReaderCopy(article);
  }

  private articleOpened(article: Article, previousId: string | null): void {
    this.openToken += 1;
    if (article.id === previousId) {
      this.set({ fetchingArticleId: null });
      return;
    }
    const viewMode = this.chooseViewMode(article);
    this.changeMode(viewMode, article, { fetchingArticleId: null, error: null });
    if (viewMode === "reader" && article.readerHtml === "") void this.fetchReaderCopy(article);
  }

  // Fetching copies.

  private feedText(article: Article, body: ArticleBodyChange | null): string {
    return feedTextOf(article.excerpt, body ? body.content : article.content);
  }

  private async extract(article: Article, body: ArticleBodyChange | null): Promise<ReaderExtraction> {
    const page = await this.deps.fetchFullArticle(article.url);
    return this.deps.extract(page.html, page.finalUrl, this.feedText(article, body), currentDate(this.deps.clock));
  }

  private storeCopy(articleId: string, copy: ReaderExtraction): void {
    this.deps.store.update((state) =>
      replaceArticle(state, articleId, (article) => ({
        ...article,
        readerHtml: copy.html,
        readerTitle: copy.title,
        readerByline: copy.byline,
        readerSiteName: copy.siteName,
        readerFetchedAt: copy.fetchedAt,
      })),
    );
  }

  /** Fetches and stores a copy for the article (the selected one when none is given). */
  async fetchReaderCopy(given?: Article): Promise<void> {
    const article = given ?? this.selected;
    if (!article || this.get().fetchingArticleId === article.id) return;
    this.openToken += 1;
    const token = this.openToken;
    if (this.get().viewMode !== "reader") this.changeMode("reader", null);
    this.set({ fetchingArticleId: article.id, error: null });
    try {
      // A body in memory already answers nothing; waiting for that answer would only let the
      // opening's render and layout run before the page is even asked for.
      const body = this.deps.isBodyLoaded(article.id) ? null : await this.deps.ensureArticleBody(article.id);
      if (body && body.readerHtml !== "") {
        this.scrollToTop();
        return;
      }
      const current = this.article(article.id) ?? article;
      const copy = await this.extract(current, body);
      this.storeCopy(article.id, copy);
      this.deps.toasts.showToast(translate(this.deps.store.get().ui.locale, READER_SAVED_TOAST));
      this.scrollToTop();
    } catch (error) {
      console.error("Не удалось загрузить полный текст публикации", error);
      this.set({ error: { articleId: article.id, message: readerErrorText(this.deps.store.get().ui.locale, error) } });
    } finally {
      if (this.openToken === token) this.set({ fetchingArticleId: null });
    }
  }

  /**
   * A copy made quietly for an article that joins the library. The stored body is loaded first:
   * a copy already in the store is kept instead of fetched again, and the article's stored text
   * is never written over by the empty text of a body the page had not loaded.
   */
  async fetchBackgroundReaderCopy(articleId: string): Promise<void> {
    const article = this.article(articleId);
    if (!article || article.readerHtml !== "") return;
    try {
      const body = await this.deps.ensureArticleBody(articleId);
      const current = this.article(articleId);
      if (!current || current.readerHtml !== "" || (body && body.readerHtml !== "")) return;
      this.storeCopy(articleId, await this.extract(current, body));
    } catch (error) {
      console.error("Не удалось сохранить полный текст публикации в фоне", error);
    }
  }

  private marked(articleId: string, _field: MarkField, marked: boolean): void {
    if (marked) void this.fetchBackgroundReaderCopy(articleId);
  }
}
