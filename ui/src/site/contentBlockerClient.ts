// The content blocker as the main window sees it: the status of the filter lists, the unforced
// update asked for at every start and language change (the host downloads only when the lists are
// missing or a week old), and the forced update of the settings dialog's button. The filter
// generation names the lists the article browser was built with, so a new download rebuilds it.

import { BUILTIN_CONTENT_BLOCKER_STATUS } from "../host/hostClient";
import type { ContentBlockerStatus } from "../host/hostClient";
import type { Locale } from "../library/records";
import { StateCell } from "../library/stateCell";
import { errorMessage, translate } from "../texts/translate";

export const FILTER_UPDATE_OUTSIDE = "Обновление фильтров доступно только в локальном приложении.";
export const FILTER_UPDATE_FAILED = "Не удалось обновить списки фильтрации.";
export const FILTERS_UPDATED = "Фильтры рекламы обновлены";

export interface ContentBlockerHost {
  readonly inShell: boolean;
  contentBlockerStatus(): Promise<ContentBlockerStatus>;
  updateContentBlockerFilters(force: boolean): Promise<ContentBlockerStatus>;
}

export function loadContentBlockerStatus(host: ContentBlockerHost): Promise<ContentBlockerStatus> {
  if (!host.inShell) return Promise.resolve({ ...BUILTIN_CONTENT_BLOCKER_STATUS });
  return host.contentBlockerStatus();
}

export function requestFilterUpdate(host: ContentBlockerHost, force = false): Promise<ContentBlockerStatus> {
  if (!host.inShell) return Promise.reject(new Error(FILTER_UPDATE_OUTSIDE));
  return host.updateContentBlockerFilters(force);
}

/** "builtin", or the source and the time of the lists in use ("downloaded:2026-…"). */
export function filterGenerationOf(status: ContentBlockerStatus): string {
  return status.updatedAt === null ? "builtin" : `${status.source}:${status.updatedAt}`;
}

/** The state the settings dialog's status block shows, and what it may ask. */
export interface ContentBlockerState {
  readonly status: ContentBlockerStatus;
  readonly updating: boolean;
  readonly filterError: string;
  readonly filterGeneration: string;
}

export interface ContentBlockerDeps {
  readonly host: ContentBlockerHost;
  readonly locale: () => Locale;
  readonly showToast: (text: string) => void;
}

export class ContentBlockerController extends StateCell<ContentBlockerState> {
  private startRun = 0;
  private disposed = false;

  constructor(private readonly deps: ContentBlockerDeps) {
    super({ status: { ...BUILTIN_CONTENT_BLOCKER_STATUS }, updating: false, filterError: "", filterGeneration: "builtin" });
  }

  dispose(): void {
    this.disposed = true;
  }

  private failureText(error: unknown): string {
    return errorMessage(this.deps.locale(), error, FILTER_UPDATE_FAILED);
  }

  private adopt(status: ContentBlockerStatus, extra: Partial<ContentBlockerState> = {}): void {
    this.set({ status, filterGeneration: filterGenerationOf(status), ...extra });
  }

  /** After the boot's load and on every language change: the status, then the unforced update. */
  async startUp(): Promise<void> {
    if (!this.deps.host.inShell) return;
    const run = ++this.startRun;
    const current = () => !this.disposed && run === this.startRun;
    try {
      const status = await loadContentBlockerStatus(this.deps.host);
      if (!current()) return;
      this.adopt(status);
      const updated = await requestFilterUpdate(this.deps.host, false);
      if (!current()) return;
      this.adopt(updated, { filterError: "" });
    } catch (error) {
      if (!current()) return;
      console.error("Не удалось обновить списки фильтрации", error);
      this.set({ filterError: this.failureText(error) });
    }
  }

  /** When the settings dialog opens: the newest counts, keeping the generation the browser was built with. */
  refreshStatusForSettings = (): void => {
    loadContentBlockerStatus(this.deps.host).then(
      (status) => {
        if (!this.disposed) this.set({ status });
      },
      () => undefined,
    );
  };

  updateFiltersNow = (): void => {
    if (this.get().updating) return;
    this.set({ updating: true, filterError: "" });
    void requestFilterUpdate(this.deps.host, true).then(
      (status) => {
        if (this.disposed) return;
        this.adopt(status, { updating: false });
        this.deps.showToast(translate(this.deps.locale(), FILTERS_UPDATED));
      },
      (error: unknown) => {
        if (this.disposed) return;
        console.error("Не удалось обновить списки фильтрации", error);
        this.set({ updating: false, filterError: this.failureText(error) });
      },
    );
  };
}
