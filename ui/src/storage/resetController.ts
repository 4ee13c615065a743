// The full reset: the confirmation that lists every database file the host knows of and asks for
// the product's name, then the run that deletes the library, the article browser's profile, the
// window's geometry and the remembered look, and loads the page again on an empty library.
//
// The run is the data dialog's one operation ("reset-all"), so its failure lands in that dialog's
// error box. Before the host has touched the database a failure switches persistence on again;
// from the host's reset on (even a failed one, which may have deleted part of the files) the page
// writes nothing more: after a successful host reset the remaining steps are tried one by one and
// the page reloads whatever they answer.

import { StateCell } from "../library/stateCell";
import type { HostClient } from "../host/hostClient";
import type { PersistenceDriver } from "../persistence/persistenceDriver";
import { clearVisualBootstrap } from "../bootstrap/visualBootstrap";
import { PersistenceHold, reloadPage } from "./persistenceHold";

/** What the user types to confirm: exactly this, case and spaces included. */
export const RESET_CONFIRMATION_TEXT = "_kavri";

export interface ResetDialogState {
  readonly open: boolean;
  readonly typed: string;
  /** Every database file the reset deletes, as the host lists them. */
  readonly files: readonly string[];
  readonly loading: boolean;
  readonly failed: boolean;
}

/** The data dialog's side of the run: its one-operation rule and its error box. */
export interface ResetDataOperation {
  readonly busy: boolean;
  /** Runs WORK as the dialog's operation; a failure goes into the dialog's error box. */
  runOperation(operation: "reset-all", work: () => Promise<void>): Promise<void>;
  showError(error: unknown): void;
}

export type ResetHost = Pick<HostClient, "resetScope" | "clearEmbeddedBrowserSiteData" | "clearWindowState">;

export type ResetPersistence = Pick<PersistenceDriver, "setPersistenceEnabled" | "retire" | "resetAllKnownDatabaseData">;

export interface ResetDeps {
  readonly data: ResetDataOperation;
  readonly host: ResetHost;
  readonly persistence: ResetPersistence;
  /** Makes every refresh and older-page fetch in flight stale. */
  readonly invalidateFetches: () => void;
  /** Closes the article browser and waits until it is gone. */
  readonly closeArticleBrowser: () => Promise<void>;
  readonly clearVisualBootstrap?: () => void;
  readonly reload?: () => void;
}

const CLOSED: ResetDialogState = { open: false, typed: "", files: [], loading: false, failed: false };

/** The confirm button's rule: nothing else runs, the name typed exactly, the list loaded. */
export function resetConfirmable(state: ResetDialogState, dataBusy: boolean): boolean {
  return !dataBusy && state.typed === RESET_CONFIRMATION_TEXT && !state.loading && !state.failed;
}

export class ResetController extends StateCell<ResetDialogState> {
  /** Drops the answer of a list asked by an earlier opening. */
  private opening = 0;

  constructor(private readonly deps: ResetDeps) {
    super(CLOSED);
  }

  async openResetDialog(): Promise<void> {
    if (this.deps.data.busy) return;
    this.opening += 1;
    const opening = this.opening;
    this.set({ open: true, typed: "", files: [], failed: false, loading: true });
    try {
      const files = await this.deps.host.resetScope();
      if (opening === this.opening) this.set({ files });
    } catch (error) {
      if (opening !== this.opening) return;
      console.error("Не удалось прочитать список файлов базы KAVRI", error);
      this.set({ failed: true });
      this.deps.data.showError(error);
    } finally {
      if (opening === this.opening) this.set({ loading: false });
    }
  }

  setTyped(typed: string): void {
    this.set({ typed });
  }

  /** Cancel and close; refused while a data operation runs. */
  closeResetDialog(): void {
    if (this.deps.data.busy) return;
    this.opening += 1;
    this.set(CLOSED);
  }

  resetAllLocalData(): Promise<void> {
    const { data } = this.deps;
    if (!resetConfirmable(this.get(), data.busy)) return Promise.resolve();
    this.opening += 1;
    this.set(CLOSED);
    return data.runOperation("reset-all", () => this.run());
  }

  private async run(): Promise<void> {
    const { host, persistence } = this.deps;
    const hold = PersistenceHold.stop(persistence, this.deps.reload ?? reloadPage);
    try {
      this.deps.invalidateFetches();
      await this.deps.closeArticleBrowser();
    } catch (error) {
      hold.resume();
      throw error;
    }
    // The reset waits on the save chain, so a change set already queued reaches the old database
    // first. Whatever it answers, the host may have deleted files by now.
    hold.databaseChanged();
    await persistence.resetAllKnownDatabaseData();
    const failures: unknown[] = [];
    const attempt = async (step: () => Promise<void>) => {
      try {
        await step();
      } catch (error) {
        failures.push(error);
      }
    };
    await attempt(() => host.clearEmbeddedBrowserSiteData());
    await attempt(() => host.clearWindowState());
    (this.deps.clearVisualBootstrap ?? clearVisualBootstrap)();
    if (failures.length > 0) console.error("Сброс KAVRI: база удалена, но не всё остальное", ...failures);
    hold.reloadPage();
  }
}
