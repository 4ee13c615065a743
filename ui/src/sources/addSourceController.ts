// The add-source dialog: its form, the fetch of the address typed in and the new source with its
// articles, or the subscribed feed the address leads to. A failure stays in the dialog with the
// fields kept.

import { isoNow } from "../library/records";
import type { FeedFetchResult } from "../library/records";
import { LibraryCell } from "../articles/libraryCell";
import type { LibraryCellDeps } from "../articles/libraryCell";
import { folderErrorText, FolderValidationError } from "../library/folders";
import { errorMessage } from "../texts/translate";
import type { Toasts } from "../feedback/toasts";
import type { ReadingController } from "../articles/readingController";
import { feedSelection } from "../articles/selection";
import { EMPTY_ADD_SOURCE_FORM, UnreadableSiteAddress, buildNewSource, existingFeed, withNewSource } from "./addSource";
import type { AddSourceForm } from "./addSource";

export interface AddSourceState {
  readonly open: boolean;
  readonly form: AddSourceForm;
  readonly busy: boolean;
  readonly error: string;
}

export interface AddSourceDeps extends LibraryCellDeps {
  readonly reading: ReadingController;
  readonly fetchFeed: (url: string, etag: string, lastModified: string, force: boolean) => Promise<FeedFetchResult>;
  readonly toasts: Pick<Toasts, "showToast">;
  /** The pane's menus close as the dialog opens. */
  readonly closeMenus: () => void;
}

export class AddSourceController extends LibraryCell<AddSourceState, AddSourceDeps> {
  constructor(deps: AddSourceDeps) {
    super(deps, { open: false, form: EMPTY_ADD_SOURCE_FORM, busy: false, error: "" });
  }

  open(): void {
    this.set({ open: true });
    this.deps.closeMenus();
  }

  close(): void {
    if (this.get().open) this.set({ open: false });
  }

  edit(change: Partial<AddSourceForm>): void {
    this.set({ form: { ...this.get().form, ...change } });
  }

  async submit(): Promise<void> {
    const form = this.get().form;
    const address = form.address.trim();
    this.set({ error: "" });
    if (address === "") {
      this.set({ error: this.t("Введите адрес сайта или RSS-ленты.") });
      return;
    }
    this.set({ busy: true });
    const { reading, store } = this.deps;
    try {
      const result = await this.deps.fetchFeed(address, "", "", false);
      const existing = existingFeed(store.get().feeds, address, result.feedUrl);
      if (existing) {
        reading.selectSource(feedSelection(existing.id));
        this.set({ open: false });
        this.deps.toasts.showToast(this.t("Этот источник уже есть в ленте."));
        return;
      }
      let added: ReturnType<typeof buildNewSource> | null = null;
      const ids = { feedId: this.newId(), folderId: this.newId(), now: isoNow(this.now()) };
      store.update((state) => {
        added = buildNewSource(state, form, result, ids);
        return withNewSource(state, added);
      });
      const source = added as ReturnType<typeof buildNewSource> | null;
      if (!source) return;
      reading.showFeedWithArticle(source.feed.id, source.articles[0]?.id ?? null);
      this.set({ form: EMPTY_ADD_SOURCE_FORM, open: false });
      this.deps.toasts.showToast(this.t("Источник «{name}» добавлен.", { name: source.feed.name }));
    } catch (error) {
      console.error("Не удалось прочитать этот источник", error);
      const text =
        error instanceof FolderValidationError
          ? folderErrorText(error, this.locale)
          : errorMessage(this.locale, error instanceof UnreadableSiteAddress ? "" : error, "Не удалось прочитать этот источник.");
      this.set({ error: text });
    } finally {
      this.set({ busy: false });
    }
  }
}
