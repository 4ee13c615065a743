// The full reset: the confirmation that lists every database file the host knows of and asks for
// the product's name, then the run that deletes the library, the article browser's profile, the
// window's geometry and the remembered look, and loads the page again on an empty library.
//
// The run is the data dialog's one operation ("reset-all"), so its failure lands in that dialog's
// error box. Before the host has touched the database a failure switches persistence on again;
// from the host's reset on (even a failed one, which may have deleted part of the files) the page
// writes nothing more and reloads whatever the steps answer, so that it shows what the store
// really holds; a failure of the host's reset or of a step after it waits in the session's storage
// and shows in the new page's data dialog.

import { StateCell } from "../library/stateCell";
import type { HostClient } from "../host/hostClient";
import type { PersistenceDriver } from "../persistence/persistenceDriver";
import { clearVisualBootstrap } from "../bootstrap/visualBootstrap";
import { PersistenceHold, reloadPage } from "./persistenceHold";
import { rememberResetFailure, sessionNoticeStorage } from "./storageNotice";
import type { NoticeStorage } from "./storageNotice";
import type { Locale } from "../library/records";
import { pick } from "../texts/translate";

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
  /** The interface's language at the time of the reset. */
  readonly locale?: () => Locale;
  /** Where a failure waits for the page after the reload; the session's storage by default. */
  readonly notices?: NoticeStorage | null;
}

function textOf(error: unknown): string {
  if (typeof error === "string") return error;
  return error instanceof Error ? error.message : String(error);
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
    const locale = this.deps.locale?.() ?? "ru";
    const notices = this.deps.notices === undefined ? sessionNoticeStorage() : this.deps.notices;
    try {
      await persistence.resetAllKnownDatabaseData();
    } catch (error) {
      // The host may have deleted some of the files, or none: this page's library no longer tells
      // what the store holds, and it may not write again. A new load shows what is left.
      console.error("Сброс KAVRI не выполнен", error);
      rememberResetFailure(
        notices,
        pick(
          locale,
          `Не удалось удалить все локальные данные. ${textOf(error)}\nПоказано то, что осталось в базе; сброс можно повторить.`,
          `Not all local data could be deleted. ${textOf(error)}\nShown is what the database still holds; the reset can be tried again.`,
        ),
      );
      hold.reloadPage();
      return;
    }
    const failures: string[] = [];
    const attempt = async (step: () => Promise<void>, what: readonly [string, string]) => {
      try {
        await step();
      } catch (error) {
        console.error("Сброс KAVRI: база удалена, но не всё остальное", error);
        failures.push(`${pick(locale, what[0], what[1])} ${textOf(error)}`);
      }
    };
    await attempt(
      () => host.clearEmbeddedBrowserSiteData(),
      [
        "Данные встроенного браузера (cookie, входы на сайты, кэш) удалить не удалось.",
        "The article browser's data (cookies, site sign-ins, cache) could not be deleted.",
      ],
    );
    await attempt(
      () => host.clearWindowState(),
      ["Сохранённое положение окна удалить не удалось.", "The saved window position could not be deleted."],
    );
    (this.deps.clearVisualBootstrap ?? clearVisualBootstrap)();
    if (failures.length > 0) {
      rememberResetFailure(
        notices,
        [
          pick(
            locale,
            "Локальная база удалена, но не всё остальное:",
            "The local database was deleted, but not everything else:",
          ),
          ...failures,
        ].join("\n"),
      );
    }
    hold.reloadPage();
  }
}
