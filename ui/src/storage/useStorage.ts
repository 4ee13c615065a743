// The storage controller for one page: where the database lies, asked once the boot has finished
// and again whenever the interface language changes, and the notice a move left for this page.

import { useEffect, useRef, useState, useSyncExternalStore } from "react";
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

export function useStorage(
  host: StorageHostServices,
  steps: StorageSteps,
  bootFinished: boolean,
  locale: Locale,
): { readonly storage: StorageController; readonly state: StorageState } {
  // The controller lives for the page; the steps it calls are those of the latest render.
  const latest = useRef(steps);
  useEffect(() => {
    latest.current = steps;
  });
  const [storage] = useState(
    () =>
      new StorageController({
        host: host.client,
        persistence: host.persistence,
        confirmations: host.confirmations,
        clock: host.clock,
        locale: () => host.store.get().ui.locale,
        backupDirectory: () => host.store.get().backup.directory,
        writeBackupInto: (directory, fileName) => latest.current.writeBackupInto(directory, fileName),
        backupFileName: (now) => latest.current.backupFileName(now),
        invalidateFetches: () => latest.current.invalidateFetches(),
        closeArticleBrowser: () => latest.current.closeArticleBrowser(),
        notices: sessionNoticeStorage(),
        reloadPage: () => window.location.reload(),
      }),
  );
  const state = useSyncExternalStore(storage.subscribe, storage.get);

  useEffect(() => {
    if (bootFinished && host.client.inShell) void storage.showDatabaseLocation();
  }, [storage, host.client, bootFinished, locale]);

  useEffect(() => {
    if (!bootFinished) return;
    const notice = takeMoveNotice(sessionNoticeStorage());
    if (notice !== null) host.toasts.showToast(notice);
  }, [bootFinished, host.toasts]);

  return { storage, state };
}
