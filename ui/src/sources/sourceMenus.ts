// The sources pane's menus and what they change: the menu of a source (or of one of its articles)
// and of a folder, placed inside the window; renaming, appearance, moving between folders,
// unsubscribing and marking a folder read. An opened article closes the source menu.

import { isoNow } from "../library/records";
import { LibraryCell } from "../articles/libraryCell";
import type { LibraryCellDeps } from "../articles/libraryCell";
import { folderErrorText } from "../library/folders";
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
import type { Toasts } from "../feedback/toasts";
import { undoActionLabel } from "../feedback/toasts";
import type { Confirmations } from "../feedback/confirmation";
import type { FetchTokens } from "../refresh/fetchTokens";
import type { ReadingController } from "../articles/readingController";
import { feedSelection } from "../articles/selection";
import { folderMenuPosition, sourceMenuPosition } from "../articles/menuPosition";
import type { ArticleMenus } from "../articles/articleMenus";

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

export interface SourceMenusState {
  readonly sourceMenu: SourceMenuState | null;
  readonly folderMenu: FolderMenuState | null;
}

/** What the panes open: the menus of a source and of a folder, and the add-source dialog. */
export interface SourcesPaneMenus extends ArticleMenus {
  openFolderMenu(folderId: string, x: number, y: number): void;
}

export interface SourceMenusDeps extends LibraryCellDeps {
  readonly reading: ReadingController;
  readonly toasts: Pick<Toasts, "showToast" | "showUndoToast">;
  readonly confirmations: Pick<Confirmations, "askConfirmation">;
  readonly tokens: FetchTokens;
}

export class SourceMenus extends LibraryCell<SourceMenusState, SourceMenusDeps> {
  constructor(deps: SourceMenusDeps) {
    super(deps, { sourceMenu: null, folderMenu: null });
    deps.reading.onArticleOpened(() => this.closeSourceMenu());
  }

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

  /** Closes both menus; answers whether one was open. */
  closeMenus(): boolean {
    const open = this.get().sourceMenu !== null || this.get().folderMenu !== null;
    if (open) this.set({ sourceMenu: null, folderMenu: null });
    return open;
  }

  renameFeed(feedId: string, text: string): string {
    const feed = this.library.feeds.find((entry) => entry.id === feedId);
    if (!feed) return "";
    const name = renamedFeedName(feed.name, text);
    if (name === "") return "";
    this.deps.store.update((state) => renameFeed(state, feedId, name));
    this.deps.toasts.showToast(this.t("Источник переименован: «{name}».", { name }));
    return name;
  }

  setFeedAppearance(feedId: string, look: FeedAppearance): void {
    this.deps.store.update((state) => setFeedAppearance(state, feedId, look));
  }

  moveFeedToFolder(feedId: string, folderId: string): void {
    const before = this.library;
    const feed = before.feeds.find((entry) => entry.id === feedId);
    const folder = before.folders.find((entry) => entry.id === folderId);
    if (!feed || (folderId !== "" && !folder)) return;
    this.deps.store.update((state) => moveFeedToFolder(state, feedId, folderId));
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
      this.deps.store.update((state) => {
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
    const { reading } = this.deps;
    const selected = reading.get().selectedArticleId;
    const selectedGoes =
      kept === 0 &&
      selected !== null &&
      this.library.articles.some((article) => article.id === selected && article.feedId === feedId);
    this.deps.store.update((state) => unsubscribe(state, feedId));
    reading.leaveSelection(feedSelection(feedId));
    this.set({ sourceMenu: null });
    if (selectedGoes) reading.deselectArticle();
    this.deps.toasts.showToast(this.t("Подписка удалена."));
  }

  markFolderRead(folderId: string): void {
    const folder = this.library.folders.find((entry) => entry.id === folderId);
    const ids = unreadInFolder(this.library, folderId);
    if (!folder || ids.length === 0) return;
    this.deps.store.update((state) => setRead(state, ids, true));
    this.set({ folderMenu: null });
    const english = this.locale === "en";
    this.deps.toasts.showUndoToast(
      english
        ? `Marked as read in “${folder.name}”: ${ids.length}`
        : `В папке «${folder.name}» отмечено прочитанными: ${ids.length}`,
      undoActionLabel(this.locale),
      () => this.deps.store.update((state) => setRead(state, ids, false)),
    );
  }
}
