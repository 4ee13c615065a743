// Refreshing every subscribed feed, by hand or on schedule; a second run while one goes is dropped.

import type { Locale } from "../library/records";
import { translate } from "../texts/translate";
import { StateCell } from "../library/stateCell";
import { refreshFeeds } from "./refreshFeeds";
import type { RefreshCounts, RefreshDeps } from "./refreshFeeds";

export interface RefresherDeps extends RefreshDeps {
  readonly showToast: (text: string) => void;
  readonly locale: () => Locale;
  /** False while persistence is off: nothing is refreshed then. */
  readonly allowed?: () => boolean;
}

export interface RefresherState {
  readonly running: boolean;
}

export class Refresher extends StateCell<RefresherState> {
  constructor(private readonly deps: RefresherDeps) {
    super({ running: false });
  }

  get isRunning(): boolean {
    return this.get().running;
  }

  private setRunning(running: boolean): void {
    this.set({ running });
  }

  /** Refreshes a given list of feeds (also used after an import); forced unless told otherwise. */
  refreshFeeds(feeds: Parameters<typeof refreshFeeds>[1], forced = true): Promise<RefreshCounts> {
    return refreshFeeds(this.deps, feeds, forced);
  }

  async refreshAll(options: { automatic?: boolean } = {}): Promise<RefreshCounts | null> {
    const automatic = options.automatic === true;
    if (this.isRunning) return null;
    if (this.deps.allowed && !this.deps.allowed()) return null;
    const feeds = this.deps.library.get().feeds.filter((feed) => feed.subscribed);
    const say = (text: string, values?: Record<string, number>) =>
      this.deps.showToast(translate(this.deps.locale(), text, values));
    if (feeds.length === 0) {
      if (!automatic) say("Сначала добавьте хотя бы один источник.");
      return null;
    }
    this.setRunning(true);
    try {
      const counts = await refreshFeeds(this.deps, feeds, !automatic);
      if (!automatic) {
        say("Обновлено источников: {count}. Ошибок: {errors}.", { count: counts.successCount, errors: counts.errorCount });
      } else if (counts.errorCount > 0) {
        say("Автообновление завершено. Ошибок: {errors}.", { errors: counts.errorCount });
      }
      return counts;
    } finally {
      this.setRunning(false);
    }
  }
}
