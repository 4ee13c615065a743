// The data dialog's controller for one page, connected to the host and the reading side (made with
// the page's services), and the daily automatic backup checked after every change of the library
// and of the persistence switch while the window shows.

import { useEffect, useSyncExternalStore } from "react";
import type { LibraryStore } from "../library/libraryStore";
import type { HostClient } from "../host/hostClient";
import type { PersistenceDriver } from "../persistence/persistenceDriver";
import type { Toasts } from "../feedback/toasts";
import type { Confirmations } from "../feedback/confirmation";
import type { FetchTokens } from "../refresh/fetchTokens";
import type { Refresher } from "../refresh/refreshAll";
import { fitPanesToWidth, NARROW_LAYOUT_MAX } from "../layout/paneLayout";
import { DataController } from "./dataController";
import type { Clock } from "../clock/clock";

export interface DataHostServices {
  readonly clock: Clock;
  readonly store: LibraryStore;
  readonly client: HostClient;
  readonly persistence: PersistenceDriver;
  readonly toasts: Toasts;
  readonly confirmations: Confirmations;
}

export interface DataReadingServices {
  readonly tokens: FetchTokens;
  readonly refresher: Refresher;
  readonly clearOlderPageLoading: () => void;
  readonly showAllArticles: () => void;
}

/** The page's data dialog, made once with the page's services. */
export function createDataController(
  host: DataHostServices,
  reading: DataReadingServices,
  workspaceWidth: () => number,
): DataController {
  return new DataController({
    store: host.store,
    host: host.client,
    persistence: host.persistence,
    toasts: host.toasts,
    confirmations: host.confirmations,
    clock: host.clock,
    invalidateFetches: () => {
      reading.tokens.invalidateFetches();
      reading.clearOlderPageLoading();
    },
    refreshFeeds: (feeds) => reading.refresher.refreshFeeds(feeds, true),
    showAllArticles: reading.showAllArticles,
    fitPanes: (ui) => {
      const width = workspaceWidth();
      return width > NARROW_LAYOUT_MAX ? fitPanesToWidth(ui, width) : ui;
    },
  });
}

/**
 * Whether the data dialog is open, which is all the window draws of it: the dialog follows its
 * operation, progress line and error itself, so that each step of a backup of a large library
 * draws the dialog alone rather than the whole window.
 */
export function useDataDialog(data: DataController, host: DataHostServices): boolean {
  const open = useSyncExternalStore(data.subscribe, () => data.get().open);

  useEffect(() => {
    const check = () => void data.checkAutomaticBackup();
    const unsubscribeStore = host.store.subscribe(check);
    const unsubscribePersistence = host.persistence.subscribe(check);
    check();
    return () => {
      unsubscribeStore();
      unsubscribePersistence();
    };
  }, [data, host]);

  return open;
}
