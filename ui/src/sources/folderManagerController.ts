// The folder manager dialog's state and operations. Its fields live only while it is open; every
// change goes to the library at once, so closing it undoes nothing.

import { LibraryCell } from "../articles/libraryCell";
import type { LibraryCellDeps } from "../articles/libraryCell";
import { isoNow } from "../library/records";
import { folderErrorText, moveFolder, sortFolders } from "../library/folders";
import type { Confirmations } from "../feedback/confirmation";
import { createdFolder, deletedFolder, movedFeeds, renamedFolder, toggledAll, listedFeeds } from "./folderManager";

export interface FolderManagerState {
  readonly open: boolean;
  readonly selectedId: string;
  readonly newName: string;
  readonly renameText: string;
  readonly search: string;
  readonly ticked: ReadonlySet<string>;
  readonly target: string;
  readonly error: string;
}

export interface FolderManagerDeps extends LibraryCellDeps {
  readonly showToast: (text: string) => void;
  readonly confirmations: Pick<Confirmations, "askConfirmation">;
  readonly markFolderRead: (folderId: string) => void;
  /** A deleted folder's selection in the sources pane becomes the whole feed. */
  readonly folderDeleted: (folderId: string) => void;
  /** The folder menu, the source menu and the menu bar's menu close when the dialog opens. */
  readonly closeMenus?: () => void;
}

const CLOSED: FolderManagerState = {
  open: false,
  selectedId: "",
  newName: "",
  renameText: "",
  search: "",
  ticked: new Set(),
  target: "",
  error: "",
};

export class FolderManagerController extends LibraryCell<FolderManagerState, FolderManagerDeps> {
  constructor(deps: FolderManagerDeps) {
    super(deps, CLOSED);
  }

  private folderName(id: string): string {
    return this.deps.store.get().folders.find((folder) => folder.id === id)?.name ?? "";
  }

  openFolderManager(folderId?: string): void {
    this.deps.closeMenus?.();
    const known = folderId !== undefined && this.deps.store.get().folders.some((folder) => folder.id === folderId);
    const selectedId = known ? folderId : "";
    this.set({ ...CLOSED, open: true, selectedId, renameText: this.folderName(selectedId) });
  }

  close(): boolean {
    if (!this.get().open) return false;
    this.set({ open: false });
    return true;
  }

  choose(folderId: string): void {
    this.set({
      selectedId: folderId,
      renameText: this.folderName(folderId),
      search: "",
      ticked: new Set(),
      target: "",
      error: "",
    });
  }

  edit(change: Partial<Pick<FolderManagerState, "newName" | "renameText" | "search" | "target">>): void {
    this.set(change);
  }

  private attempt(change: () => void): void {
    try {
      change();
    } catch (error) {
      console.error("Не удалось изменить папку", error);
      this.set({ error: folderErrorText(error, this.locale) });
    }
  }

  create(): void {
    const text = this.get().newName;
    if (text.trim() === "") return;
    this.attempt(() => {
      const id = this.newId();
      const now = isoNow(this.now());
      const made = createdFolder(this.deps.store.get(), text, id, now);
      this.deps.store.update(() => made.state);
      this.set({ newName: "" });
      this.choose(made.folder.id);
      this.deps.showToast(this.t("Папка «{name}» создана.", { name: made.folder.name }));
    });
  }

  rename(): void {
    const id = this.get().selectedId;
    if (id === "") return;
    this.attempt(() => {
      const renamed = renamedFolder(this.deps.store.get(), id, this.get().renameText);
      this.deps.store.update(() => renamed.state);
      this.set({ renameText: renamed.name, error: "" });
      this.deps.showToast(this.t("Папка переименована."));
    });
  }

  /** One place up (-1) or down (+1); a place outside the list does nothing. */
  shift(by: -1 | 1): void {
    const id = this.get().selectedId;
    const ordered = sortFolders(this.deps.store.get().folders);
    const index = ordered.findIndex((folder) => folder.id === id);
    const target = index + by;
    if (index < 0 || target < 0 || target >= ordered.length) return;
    this.attempt(() => {
      const folders = moveFolder(this.deps.store.get().folders, id, target);
      this.deps.store.update((state) => ({ ...state, folders }));
    });
  }

  markRead(): void {
    if (this.get().selectedId !== "") this.deps.markFolderRead(this.get().selectedId);
  }

  async remove(): Promise<void> {
    const id = this.get().selectedId;
    const name = this.folderName(id);
    if (id === "" || name === "") return;
    const english = this.locale === "en";
    const confirmed = await this.deps.confirmations.askConfirmation({
      title: this.t("УДАЛЕНИЕ ПАПКИ"),
      message: english
        ? `Delete folder “${name}”?\n\nIts feeds will stay in the app and move to “No folder”.`
        : `Удалить папку «${name}»?\n\nИсточники останутся в приложении и будут перемещены в «Без папки».`,
      confirmLabel: this.t("УДАЛИТЬ ПАПКУ"),
      danger: true,
    });
    if (!confirmed) return;
    if (!this.deps.store.get().folders.some((folder) => folder.id === id)) return;
    this.deps.store.update((state) => deletedFolder(state, id));
    this.deps.folderDeleted(id);
    const first = sortFolders(this.deps.store.get().folders)[0];
    this.choose(first?.id ?? "");
    this.deps.showToast(this.t("Папка удалена. Подписки сохранены."));
  }

  tick(feedId: string): void {
    const ticked = new Set(this.get().ticked);
    if (ticked.has(feedId)) ticked.delete(feedId);
    else ticked.add(feedId);
    this.set({ ticked });
  }

  tickAll(): void {
    const listed = listedFeeds(this.deps.store.get(), this.get().selectedId, this.get().search, this.locale);
    this.set({ ticked: toggledAll(this.get().ticked, listed) });
  }

  move(): void {
    const { ticked, target } = this.get();
    if (ticked.size === 0) return;
    if (target !== "" && !this.deps.store.get().folders.some((folder) => folder.id === target)) {
      this.set({ error: this.t("Выбранная папка больше не существует.") });
      return;
    }
    this.deps.store.update((state) => movedFeeds(state, ticked, target));
    this.set({ ticked: new Set(), error: "" });
    this.deps.showToast(this.t("Источники перемещены: {n}.", { n: ticked.size }));
  }
}
