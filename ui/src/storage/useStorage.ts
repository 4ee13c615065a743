// The storage controller for one page (made with the page's services): where the database lies,
// asked once the boot has finished and again whenever the interface language changes, and the
// notice a move left for this page.

import { useEffect, useSyncExternalStore } from "react";
import type { LibraryStore } from "../library/libraryStore";
import type { Locale } from "../library/records";
import type { HostClient } from "../host/hostClient";
import type { PersistenceDriver } from "../persistence/persistenceDriver";
import type { Toasts } from "../feedback/toasts";
import type { Confirmations } from "../feedback/confirmation";
import { StorageController } from "./storageController";
import type { StorageState } from "./storageController";
import { sessionNoticeStorage, takeMoveNotice } from "./storageNotice";
import type { Clock } from "../clock/clock";

export interface StorageHostServices {
  readonly clock: Clock;
  readonly store: LibraryStore;
  readonly client: HostClient;
  readonly persistence: PersistenceDriver;
  readonly toasts: Toasts;
  readonly confirmations: Confirmations;
}

export interface StorageSteps {
  readonly invalidateFetches: () => void;
  readonly closeArticleBrowser: () => Promise<void>;
  readonly writeBackupInto: (directory: string, fileName: string) => Promise<void>;
  readonly backupFileName: (now: Date) => string;
}

/** The page's storage controller, made once with the page's services. */
export function createStorageController(host: StorageHostServices, steps: StorageSteps): StorageController {
  return new StorageController({
    host: host.client,
    persistence: host.persistence,
    confirmations: host.confirmations,
    clock: host.clock,
    locale: () => host.store.get().ui.locale,
    backupDirectory: () => host.store.get().backup.directory,
    writeBackupInto: steps.writeBackupInto,
    backupFileName: steps.backupFileName,
    invalidateFetches: steps.invalidateFetches,
    closeArticleBrowser: steps.closeArticleBrowser,
    notices: sessionNoticeStorage(),
    reloadPage: () => window.location.reload(),
  });
}

export function useStorage(
  storage: StorageController,
  host: StorageHostServices,
  bootFinished: boolean,
  locale: Locale,
): StorageState {
  const state = useSyncExternalStore(storage.subscribe, storage.get);

  useEffect(() => {
    if (bootFinished && host.client.inShell) void storage.showDatabaseLocation();
  }, [storage, host.client, bootFinished, locale]);

  useEffect(() => {
    if (!bootFinished) return;
    const notice = takeMoveNotice(sessionNoticeStorage());
    if (notice !== null) host.toasts.showToast(notice);
  }, [bootFinished, host.toasts]);

  return state;
}
