// Where the working database lies, and its moves: to a folder the user chooses, and back to the
// application's default folder. The host does the file work (a verified copy, the placement file);
// the page asks first, backs the library up when a backup folder is set, holds persistence off
// while the database changes under it, and reloads itself from the new place afterwards. One
// storage operation runs at a time; a failure is shown under the location card.

import { StateCell } from "../library/stateCell";
import type { Locale } from "../library/records";
import type { DatabaseLocationInfo, HostClient } from "../host/hostClient";
import type { PersistenceDriver } from "../persistence/persistenceDriver";
import type { Confirmations } from "../feedback/confirmation";
import { errorMessage, pick, translate } from "../texts/translate";
import { PersistenceHold } from "./persistenceHold";
import type { PersistenceSwitch } from "./persistenceHold";
import { rememberMoveNotice } from "./storageNotice";
import { writeSafetyCopy } from "./safetyCopy";
import type { NoticeStorage } from "./storageNotice";
import { currentDate } from "../clock/clock";
import type { Clock } from "../clock/clock";

export type StorageOperation = "" | "select" | "move" | "default";

export interface StorageState {
  /** Null while unknown. */
  readonly location: DatabaseLocationInfo | null;
  readonly operation: StorageOperation;
  readonly error: string;
}

export type StorageHost = Pick<
  HostClient,
  "databaseLocation" | "chooseDatabaseDirectory" | "relocateDatabase" | "restoreDefaultDatabaseLocation" | "revealItemInDir"
>;

export interface StorageDeps {
  readonly host: StorageHost;
  readonly persistence: PersistenceSwitch & Pick<PersistenceDriver, "persistNow">;
  readonly confirmations: Pick<Confirmations, "askConfirmation">;
  readonly locale: () => Locale;
  /** The backup folder of the backup settings; empty when none is chosen. */
  readonly backupDirectory: () => string;
  /** Builds the backup of the library as the store holds it and writes it into the folder under the name. */
  readonly writeBackupInto: (directory: string, fileName: string) => Promise<void>;
  /** The file name of the backup written before a move at NOW (the backup format names it). */
  readonly backupFileName: (now: Date) => string;
  /** Makes every refresh in flight stale, so that its result is dropped. */
  readonly invalidateFetches: () => void;
  /** Closes the article browser and waits for it. */
  readonly closeArticleBrowser: () => Promise<void>;
  readonly notices: NoticeStorage | null;
  readonly reloadPage: () => void;
  readonly clock: Clock;
}

export const LOCATION_FAILED = "Не удалось определить расположение локальной базы.";
export const MOVE_FAILED = "Не удалось перенести локальную базу.";
export const RESTORE_FAILED = "Не удалось вернуть стандартную папку базы.";
export const OPEN_FOLDER_FAILED = "Не удалось открыть папку базы.";

/** Shown for the default folder while the host has not told where it is. */
export const DEFAULT_FOLDER_WORD = "XDG_DATA_HOME";

const MOVED_NOTICE: readonly [string, string] = [
  "Локальная база перенесена и проверена. Предыдущий файл сохранён для отката.",
  "The local database was moved and verified. The previous file was kept for rollback.",
];

const INITIAL: StorageState = { location: null, operation: "", error: "" };

export class StorageController extends StateCell<StorageState> {
  private reloading = false;
  private locationRequest = 0;

  constructor(private readonly deps: StorageDeps) {
    super(INITIAL);
  }

  private t(text: string): string {
    return translate(this.deps.locale(), text);
  }

  private fail(error: unknown, fallback: string): void {
    console.error(`${fallback.replace(/\.$/, "")} KAVRI`, error);
    this.set({ error: errorMessage(this.deps.locale(), error, fallback) });
  }

  /** Asks the host where the database lies; the newest answer wins. */
  async showDatabaseLocation(): Promise<void> {
    const request = ++this.locationRequest;
    try {
      const location = await this.deps.host.databaseLocation();
      if (request === this.locationRequest) this.set({ location });
    } catch (error) {
      if (request === this.locationRequest) this.fail(error, LOCATION_FAILED);
    }
  }

  async openDatabaseFolder(): Promise<void> {
    const path = this.get().location?.path;
    if (!path) return;
    try {
      await this.deps.host.revealItemInDir(path);
    } catch (error) {
      this.fail(error, OPEN_FOLDER_FAILED);
    }
  }

  /** The change button: a folder, a question, then the move. */
  async chooseDatabaseFolder(): Promise<void> {
    if (this.get().operation !== "") return;
    this.set({ operation: "select", error: "" });
    try {
      const directory = await this.deps.host.chooseDatabaseDirectory();
      if (directory === null) return;
      const locale = this.deps.locale();
      const confirmed = await this.deps.confirmations.askConfirmation({
        title: this.t("ПЕРЕНОС ЛОКАЛЬНОЙ БАЗЫ"),
        message: [
          pick(locale, "Перенести рабочую базу в выбранную папку?", "Move the working database to this folder?"),
          directory,
          pick(
            locale,
            "KAVRI проверит копию перед переключением и не удалит прежний файл.",
            "KAVRI will verify the copy before switching and will not delete the previous file.",
          ),
        ].join("\n\n"),
        confirmLabel: this.t("ПЕРЕНЕСТИ"),
        danger: false,
      });
      if (!confirmed) return;
      await this.moveDatabase(directory);
    } catch (error) {
      this.fail(error, MOVE_FAILED);
    } finally {
      if (!this.reloading) this.set({ operation: "" });
    }
  }

  /** The default button: a question, then the move back. */
  async restoreDefaultDatabaseFolder(): Promise<void> {
    const { operation, location } = this.get();
    if (operation !== "" || location?.isDefault === true) return;
    this.set({ error: "" });
    const locale = this.deps.locale();
    const confirmed = await this.deps.confirmations.askConfirmation({
      title: this.t("СТАНДАРТНАЯ ПАПКА БАЗЫ"),
      message: [
        pick(
          locale,
          "Вернуть рабочую базу в стандартную папку приложения?",
          "Return the working database to the application's default folder?",
        ),
        location?.defaultDirectory || DEFAULT_FOLDER_WORD,
        pick(
          locale,
          "Текущий файл останется на месте как резервная копия.",
          "The current file will remain in place as a rollback copy.",
        ),
      ].join("\n\n"),
      confirmLabel: this.t("ВЕРНУТЬ"),
      danger: false,
    });
    // A question answered after another operation began must not start a second one.
    if (!confirmed || this.get().operation !== "") return;
    try {
      await this.moveDatabase(null);
    } catch (error) {
      this.fail(error, RESTORE_FAILED);
    } finally {
      if (!this.reloading) this.set({ operation: "" });
    }
  }

  /**
   * Moves the database to DIRECTORY, or back to the default folder when null, and reloads the
   * page from there. Fails, with persistence on again, while the database is still the old one.
   */
  private async moveDatabase(directory: string | null): Promise<void> {
    const { deps } = this;
    const locale = deps.locale();
    this.set({ operation: directory === null ? "default" : "move", error: "" });
    const hold = PersistenceHold.stop(deps.persistence, deps.reloadPage);
    try {
      deps.invalidateFetches();
      await deps.closeArticleBrowser();
      const backupDirectory = deps.backupDirectory();
      let copied = false;
      if (backupDirectory !== "") {
        const goOn = await writeSafetyCopy("move", {
          confirmations: deps.confirmations,
          locale,
          write: async () => {
            const now = currentDate(deps.clock);
            await deps.writeBackupInto(backupDirectory, deps.backupFileName(now));
            copied = true;
          },
        });
        if (!goOn) {
          hold.resume();
          return;
        }
      }
      // Building the copy wrote the pending changes; without one they are written before the move.
      if (!copied) await deps.persistence.persistNow();
      const result =
        directory === null ? await deps.host.restoreDefaultDatabaseLocation() : await deps.host.relocateDatabase(directory);
      this.set({ location: result.location });
    } catch (error) {
      hold.resume();
      throw error;
    }
    // The database in use is the new one now: whatever follows, the page starts again from it.
    this.reloading = true;
    rememberMoveNotice(deps.notices, pick(locale, MOVED_NOTICE[0], MOVED_NOTICE[1]));
    hold.reloadPage();
  }
}
