// The data dialog and its flows: manual backups and restores, the backup folder, the daily
// automatic backup and the OPML exchange. One manual operation runs at a time; its failure goes
// into the dialog's error box. The automatic backup has a running mark of its own and reports
// through a toast only.

import { LibraryCell } from "../articles/libraryCell";
import type { LibraryCellDeps } from "../articles/libraryCell";
import type { HostClient } from "../host/hostClient";
import type { PersistenceDriver } from "../persistence/persistenceDriver";
import type { Toasts } from "../feedback/toasts";
import type { Confirmations } from "../feedback/confirmation";
import { sortFolders } from "../library/folders";
import { isoNow } from "../library/records";
import type { Feed, Snapshot, UiSettings } from "../library/records";
import { dataErrorMessage, pick } from "../texts/translate";
import { backupFileName } from "./backupFormat";
import type { BackupKind, BackupLibrary } from "./backupFormat";
import { buildOpmlDocument, opmlFileName } from "./opmlExchange";
import { planOpmlImport } from "./opmlImportPlan";
import { BackupNotRestorable, wholeText } from "./restorableBackup";
import { AutomaticBackupRefusals, automaticBackupDue, automaticBackupWanted, localStorageOrNull } from "./automaticBackup";
import type { RefusalStorage } from "./automaticBackup";
import { openHostBackup, openHostOpml, writeHostBackup } from "./backupJobs";
import type { BackupHost, BackupTarget, HeldBackup, StartBackupWorker } from "./backupJobs";
import { hasWebkitBridge, messageAddress } from "../host/webkitBridge";
import { startBackupWorker } from "./startBackupWorker";
import { writeSafetyCopy } from "../storage/safetyCopy";

export type DataOperation =
  | "cache-clear"
  | "site-data-clear"
  | "backup-export"
  | "backup-import"
  | "opml-export"
  | "opml-import"
  | "folder"
  | "auto-now"
  | "reset-all";

export interface DataDialogState {
  readonly open: boolean;
  readonly operation: DataOperation | null;
  readonly error: string;
  /** What the running operation is doing, for the progress line of a long one; empty when nothing runs. */
  readonly progress: string;
}

export type DataHost = Pick<
  HostClient,
  "saveExportFile" | "openImportFile" | "writeAutomaticBackup" | "chooseBackupDirectory" | "systemRegion" | "savePersistedState"
>;

export type DataPersistence = Pick<
  PersistenceDriver,
  "persistNow" | "loadLibrary" | "saveSnapshot" | "bootFinished" | "persistenceEnabled" | "subscribe"
>;

export interface DataDeps extends LibraryCellDeps {
  readonly host: DataHost;
  readonly persistence: DataPersistence;
  readonly toasts: Pick<Toasts, "showToast">;
  readonly confirmations: Pick<Confirmations, "askConfirmation">;
  /** Makes every refresh and older-page fetch in flight stale and clears the older-page loading mark. */
  readonly invalidateFetches: () => void;
  /** Refreshes the given feeds, forced. */
  readonly refreshFeeds: (feeds: readonly Feed[]) => Promise<unknown>;
  /** After a restore: all articles listed, none selected. */
  readonly showAllArticles: () => void;
  /** Fits restored pane widths to the workspace. */
  readonly fitPanes: (ui: UiSettings) => UiSettings;
  /** Where the day of a refused automatic backup is kept; the page's local storage by default. */
  readonly refusals?: RefusalStorage | null;
  /** The worker that runs backup jobs; by default the page's own where the host's bridge is, none elsewhere. */
  readonly startBackupWorker?: StartBackupWorker;
}

const CLOSED: DataDialogState = { open: false, operation: null, error: "", progress: "" };

class Cancelled extends Error {}

export class DataController extends LibraryCell<DataDialogState, DataDeps> {
  private automaticRunning = false;
  private readonly refusals: AutomaticBackupRefusals;

  constructor(deps: DataDeps) {
    super(deps, CLOSED);
    this.refusals = new AutomaticBackupRefusals(deps.refusals === undefined ? localStorageOrNull() : deps.refusals);
  }

  private updateBackup(change: Partial<Snapshot["backup"]>): void {
    this.deps.store.update((state) => ({ ...state, backup: { ...state.backup, ...change } }));
  }

  openDialog(): void {
    this.set({ open: true, error: "" });
  }

  /** Closes the dialog unless an operation runs (which it must not leave behind). */
  closeDialog(): boolean {
    if (this.get().operation !== null || !this.get().open) return false;
    this.set({ open: false, error: "" });
    return true;
  }

  get busy(): boolean {
    return this.get().operation !== null;
  }

  /** Runs one manual operation; a second one while it runs is refused. */
  private async run(operation: DataOperation, work: () => Promise<void>): Promise<void> {
    if (this.get().operation !== null) return;
    this.set({ operation, error: "" });
    try {
      await work();
    } catch (error) {
      if (!(error instanceof Cancelled)) {
        console.error("Не удалось выполнить операцию с данными KAVRI", error);
        this.set({ error: dataErrorMessage(this.locale, error) });
      }
    } finally {
      this.set({ operation: null, progress: "" });
    }
  }

  /** Names the step of the running manual operation; the automatic backup shows none. */
  private progress(text: string): void {
    if (this.get().operation !== null) this.set({ progress: text });
  }

  /** Runs an operation of another section of the dialog under the same rule and error box. */
  runOperation(operation: DataOperation, work: () => Promise<void>): Promise<void> {
    return this.run(operation, work);
  }

  /** Opens the dialog over a failure an earlier page left for this one (a reset's), shown as it was worded. */
  showCarriedFailure = (text: string): void => {
    this.set({ open: true, error: text });
  };

  /** Shows a failure of another section of the dialog in its error box. */
  showError(error: unknown): void {
    this.set({ error: dataErrorMessage(this.locale, error) });
  }

  /** Where backup jobs run: in the backup worker, which reaches the host itself, wherever the host's bridge is there. */
  private get startHostWorker(): StartBackupWorker {
    return this.deps.startBackupWorker ?? (hasWebkitBridge() ? startBackupWorker : () => null);
  }

  private get messageAddress(): string {
    return hasWebkitBridge() ? messageAddress() : "";
  }

  /** The host as a job that runs in the page reaches it: through the page's own client. */
  private get pageHost(): BackupHost {
    const { host, persistence } = this.deps;
    return {
      loadLibrary: () => persistence.loadLibrary(true),
      write: (to, text) =>
        to.command === "save_export_file"
          ? host.saveExportFile("backup", to.suggestedName, wholeText(text))
          : host.writeAutomaticBackup(to.directory, to.fileName, wholeText(text)),
      openFile: (kind) => host.openImportFile(kind),
      saveLibrary: (snapshot) => host.savePersistedState(snapshot),
    };
  }

  /**
   * Writes the backup of the whole library as the store holds it, after the pending changes are
   * written, to TARGET; answers the write's answer. The library is read, the text built, checked
   * and handed to the host in the backup worker: none of it is parsed or written out on the page's
   * thread.
   */
  async writeBackup(target: BackupTarget): Promise<unknown> {
    this.progress(this.t("Записываю последние изменения…"));
    await this.deps.persistence.persistNow();
    this.progress(this.t("Читаю ленту из базы…"));
    return writeHostBackup(
      target,
      {
        theme: this.library.theme ?? "light",
        now: this.now(),
        locale: this.locale,
        messageAddress: this.messageAddress,
        region: await this.deps.host.systemRegion(),
      },
      this.startHostWorker,
      this.pageHost,
      (step) => this.progress(this.t(step === "loaded" ? "Собираю и проверяю резервную копию…" : "Сохраняю файл…")),
    );
  }

  /** Writes the backup of the library into DIRECTORY under FILE_NAME. */
  async writeBackupInto(directory: string, fileName: string): Promise<void> {
    await this.writeBackup({ command: "write_automatic_backup", directory, fileName });
  }

  private fileName(kind: BackupKind): string {
    return backupFileName(kind, this.now());
  }

  saveBackup(): Promise<void> {
    return this.run("backup-export", async () => {
      const path = await this.writeBackup({ command: "save_export_file", suggestedName: this.fileName("backup") });
      if (path !== null && path !== undefined) this.deps.toasts.showToast(this.t("Полная резервная копия сохранена."));
    });
  }

  restoreBackup(): Promise<void> {
    return this.run("backup-import", async () => {
      const file = await openHostBackup(
        {
          now: this.now(),
          messageAddress: this.messageAddress,
          reading: () => this.progress(this.t("Читаю и проверяю резервную копию…")),
        },
        this.startHostWorker,
        this.pageHost,
      );
      if (file === null) return;
      try {
        await this.restoreOpened(file);
      } finally {
        file.held.release();
      }
    });
  }

  /** Restores the opened backup FILE once the user confirms it, after the safety copy; the worker that read it writes it. */
  private async restoreOpened(file: {
    readonly name: string;
    readonly library: BackupLibrary;
    readonly held: HeldBackup;
  }): Promise<void> {
    const restored = file.library;
    this.set({ progress: "" });
    const confirmed = await this.deps.confirmations.askConfirmation({
      title: this.t("ВОССТАНОВЛЕНИЕ ДАННЫХ"),
      message: this.t(
        "Восстановить данные из «{name}»?\n\nИсточники: {feeds}\nПубликации: {articles}\n\nТекущая лента будет заменена.",
        { name: file.name, feeds: restored.feeds.length, articles: restored.articles.length },
      ),
      confirmLabel: this.t("ВОССТАНОВИТЬ"),
      danger: true,
    });
    if (!confirmed) return;
    this.deps.invalidateFetches();
    const directory = this.library.backup.directory;
    if (directory !== "") {
      const goOn = await writeSafetyCopy("restore", {
        confirmations: this.deps.confirmations,
        locale: this.locale,
        write: async () => {
          try {
            await this.writeBackupInto(directory, this.fileName("before-restore"));
          } finally {
            // The question that may follow is not one of the copy's steps.
            this.set({ progress: "" });
          }
        },
      });
      if (!goOn) throw new Cancelled();
    }
    this.progress(this.t("Восстанавливаю ленту…"));
    const snapshot: Snapshot = {
      folders: restored.folders,
      feeds: restored.feeds,
      articles: restored.articles,
      theme: restored.theme,
      backup: this.library.backup,
      ui: this.deps.fitPanes(restored.ui),
    };
    // The worker writes the library it holds, equal to this snapshot: the page never writes out its text.
    await this.deps.persistence.saveSnapshot(snapshot, () => file.held.restore(snapshot.backup, snapshot.ui));
    this.deps.store.replace({ ...snapshot, folders: sortFolders(snapshot.folders) });
    this.deps.showAllArticles();
    this.set({ open: false });
    this.deps.toasts.showToast(this.t("Резервная копия восстановлена."));
  }

  /** Answers whether a folder was chosen. */
  async chooseBackupFolder(automaticOn: boolean): Promise<boolean> {
    let chosen = false;
    await this.run("folder", async () => {
      const directory = await this.deps.host.chooseBackupDirectory();
      if (directory === null) return;
      const automatic = automaticOn ? true : this.library.backup.automatic;
      // The new folder has no backup yet: with automatic backups on, one follows at once.
      this.updateBackup({ directory, automatic, lastBackupAt: null });
      chosen = true;
    });
    return chosen;
  }

  async setAutomaticBackup(on: boolean): Promise<void> {
    if (this.get().operation !== null) return;
    if (!on) {
      this.updateBackup({ automatic: false });
      return;
    }
    if (this.library.backup.directory === "") {
      await this.chooseBackupFolder(true);
      return;
    }
    this.updateBackup({ automatic: true });
  }

  createBackupNow(): Promise<void> {
    return this.run("auto-now", async () => {
      let directory = this.library.backup.directory;
      if (directory === "") {
        const chosen = await this.deps.host.chooseBackupDirectory();
        if (chosen === null) throw new Cancelled();
        directory = chosen;
      }
      await this.writeBackupInto(directory, this.fileName("auto"));
      this.updateBackup({ directory, lastBackupAt: isoNow(this.now()) });
      this.deps.toasts.showToast(this.t("Резервная копия в выбранной папке создана."));
    });
  }

  /** Makes the daily backup when it is due; called after every change of the library or its switches. */
  async checkAutomaticBackup(): Promise<void> {
    const { persistence } = this.deps;
    const backup = this.library.backup;
    if (!automaticBackupWanted(backup, persistence.bootFinished, persistence.persistenceEnabled, this.automaticRunning)) return;
    if (!automaticBackupDue(backup, this.now().getTime()) || this.refusals.refusedOn(this.now())) return;
    this.automaticRunning = true;
    try {
      await this.writeBackupInto(backup.directory, this.fileName("auto"));
      this.updateBackup({ lastBackupAt: isoNow(this.now()) });
      this.deps.toasts.showToast(this.t("Автоматическая резервная копия создана."));
    } catch (error) {
      console.error("Не удалось создать автоматическую копию KAVRI", error);
      if (error instanceof BackupNotRestorable) {
        this.refusals.record(this.now());
        this.deps.toasts.showToast(
          pick(
            this.locale,
            `${error.message} Автоматическая копия будет снова создана не раньше завтрашнего дня.`,
            `${error.message} The next automatic backup is tried tomorrow.`,
          ),
        );
      } else {
        this.deps.toasts.showToast(this.t("Не удалось создать автоматическую резервную копию."));
      }
    } finally {
      this.automaticRunning = false;
    }
  }

  exportOpml(): Promise<void> {
    return this.run("opml-export", async () => {
      const library = this.library;
      if (!library.feeds.some((feed) => feed.subscribed)) {
        throw new Error(this.t("В ленте пока нет подписок для экспорта."));
      }
      const text = buildOpmlDocument(library.feeds, library.folders, library.ui.locale, this.now());
      const path = await this.deps.host.saveExportFile("opml", opmlFileName(this.now()), text);
      if (path !== null) this.deps.toasts.showToast(this.t("Подписки экспортированы в OPML."));
    });
  }

  importOpml(): Promise<void> {
    let added: Feed[] = [];
    return this.run("opml-import", async () => {
      const file = await openHostOpml(
        { now: this.now(), messageAddress: this.messageAddress },
        this.startHostWorker,
        this.pageHost,
      );
      if (file === null) return;
      const plan = planOpmlImport(this.library, file.entries, isoNow(this.now()), () => this.newId());
      if (plan.added.length === 0) throw new Error(this.t("Все подписки из этого OPML уже есть в вашей ленте."));
      const { folders } = plan;
      added = plan.added;
      this.deps.store.update((state) => ({ ...state, folders: sortFolders(folders), feeds: [...state.feeds, ...added] }));
      this.set({ open: false });
      this.deps.toasts.showToast(this.t("Импортировано источников: {count}. Обновляю ленты…", { count: added.length }));
    }).then(async () => {
      if (added.length === 0) return;
      const count = added.length;
      // A feed that fails is marked so by the refresh itself; the import stands either way.
      await this.deps
        .refreshFeeds(added)
        .catch((error: unknown) => console.error("Не удалось обновить импортированные ленты KAVRI", error));
      this.deps.toasts.showToast(this.t("Импортировано и обновлено источников: {count}.", { count }));
    });
  }
}
